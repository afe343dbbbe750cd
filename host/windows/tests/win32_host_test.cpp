/*
 * Checks the host's Win32 start-up behaviour, partly by calling the win32 functions in this
 * process and partly by running the probe program as a child. Tests that need their own command
 * line, module path, COM state or standard streams go through runChild, which returns the exit
 * code and the captured output. The theme test passes in a recording function to see which
 * attribute calls are made, and the resource test reads this executable's own resources. Some
 * tests change real state: temporary folders, a registry value of the current user and a native
 * window.
 */
#include "host/window_title_rule.h"
#include "host/windows/win32_process.h"
#include "host/windows/win32_window.h"

#include "kestrel_version.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

fs::path exeFolder()
{
    return fs::path(win32::modulePath()).parent_path();
}

fs::path probePath()
{
    // The probe must lie beside this test program; the current directory plays no part.
    return exeFolder() / HOST_PROBE_EXE;
}

struct ChildRun {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

enum class Streams { Piped, None };

std::string drain(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    // Ends when ReadFile fails, which happens once the last write handle to the pipe is closed.
    while (ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    // The child's C streams write text mode.
    std::erase(text, '\r');
    return text;
}

// Starts exe with the given raw command-line tail, waits for it, and collects its output.
// argv0 is what the command line calls the program (its path unless given).
ChildRun runChild(const fs::path &exe, const std::wstring &tail, Streams streams = Streams::Piped,
                  const std::wstring &argv0 = {})
{
    ChildRun run;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    if (streams == Streams::Piped) {
        CreatePipe(&outRead, &outWrite, &inherit, 0);
        CreatePipe(&errRead, &errWrite, &inherit, 0);
        // Both ends of each pipe were created inheritable, but only the write ends are meant for
        // the child.
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
    }
    // CreateProcessW picks the program by exe; argv0 only fills the first word of the command
    // line, so the two can differ. The string is a local, writable one because CreateProcessW may
    // change it in place.
    std::wstring commandLine = L"\"" + (argv0.empty() ? exe.wstring() : argv0) + L"\"" + tail;
    PROCESS_INFORMATION process{};
    // DETACHED_PROCESS gives the child no console. With Streams::None it inherits no handles and
    // its standard handles are null, which is how a start from the desktop looks.
    const BOOL started = CreateProcessW(exe.wstring().c_str(), commandLine.data(), nullptr, nullptr,
                                        streams == Streams::Piped, DETACHED_PROCESS, nullptr, nullptr,
                                        &startup, &process);
    // The parent's write ends must go before draining: while they are open the pipes never end and
    // drain would wait for ever.
    if (outWrite)
        CloseHandle(outWrite);
    if (errWrite)
        CloseHandle(errWrite);
    if (!started) {
        ADD_FAILURE() << "could not start " << exe.string() << " error " << GetLastError();
        // Matches neither 0 nor 1, the exit codes the tests expect.
        run.exitCode = 0xffffffff;
        return run;
    }
    if (streams == Streams::Piped) {
        // Read before waiting, because a child that fills a pipe blocks until someone empties it.
        // Output is read to its end before errors, so the child's error text has to fit in the
        // pipe's buffer.
        run.out = drain(outRead);
        run.err = drain(errRead);
        CloseHandle(outRead);
        CloseHandle(errRead);
    }
    // If 30 seconds pass, the exit code reads as STILL_ACTIVE (259), which no test expects.
    WaitForSingleObject(process.hProcess, 30000);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// Counts only text ended by a newline: "a\nb" gives just "a", while a lone "\n" gives one empty
// line. An empty argument printed by the probe therefore keeps its place in the list.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            result.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return result;
}

// Must match the probe's printHex: two lower-case digits per byte, so UTF-8 passes through the
// pipe as plain ASCII. The unsigned char keeps a byte such as 0xc3 from being sign-extended and
// printed as more than two digits.
std::string hex(const std::string &text)
{
    std::string result;
    char pair[3];
    for (unsigned char c : text) {
        std::snprintf(pair, sizeof(pair), "%02x", c);
        result += pair;
    }
    return result;
}

// The process id separates test programs running at once, and the counter separates folders within
// one run. Removal errors are dropped, so a file still in use neither throws from the destructor
// nor fails the test.
class TempFolder {
public:
    TempFolder()
    {
        path = fs::temp_directory_path() / ("kestrel-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(next++));
        fs::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;

private:
    static inline int next = 0;
};

} // namespace

TEST(CommandLine, ReachesTheAppAsUtf8InOrderWithoutTheProgramName)
{
    // U+00EB becomes the bytes c3 ab. U+1F985 is a surrogate pair in UTF-16 and must come out as
    // the single four-byte sequence f0 9f a6 85. A lone surrogate empties its whole argument, but
    // the argument still holds its position before "next".
    const struct {
        const char *name;
        std::wstring tail;
        std::vector<std::string> expected;
    } cases[] = {
        {"none", L"", {}},
        {"non-ASCII and non-BMP letters, in order", L" Zo\u00eb \U0001F985", {"Zo\xc3\xab", "\xf0\x9f\xa6\x85"}},
        {"quoted blanks stay one argument", L" \"two words\" \"\" last", {"two words", "", "last"}},
        {"a lone surrogate gives an empty text", std::wstring(L" a") + wchar_t(0xD800) + L"b next", {"", "next"}},
    };
    for (const auto &c : cases) {
        const ChildRun run = runChild(probePath(), L" arguments" + c.tail);
        ASSERT_EQ(run.exitCode, 0u) << c.name;
        auto got = lines(run.out);
        ASSERT_FALSE(got.empty()) << c.name;
        EXPECT_EQ(got.front(), hex("arguments")) << c.name << ": the program name is never passed";
        // Drops the probe's step name, so that only the arguments under test are compared.
        got.erase(got.begin());
        std::vector<std::string> expected;
        for (const auto &e : c.expected)
            expected.push_back(hex(e));
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST(WindowTitle, ComesFromTheModulesOwnPath)
{
    TempFolder folder;
    // The upper-case name checks that letter case is ignored. The last case has the word only in
    // the folder name, which must not select the companion title.
    const struct {
        fs::path exe;
        const char *title;
    } cases[] = {
        {folder.path / L"kestrel_desktop.exe", "Kestrel SA"},
        {folder.path / L"kestrel_companion.exe", "Kestrel Companion"},
        {folder.path / L"KESTREL-COMPANION.EXE", "Kestrel Companion"},
        {folder.path / L"companion" / L"kestrel_desktop.exe", "Kestrel SA"},
    };
    for (const auto &c : cases) {
        fs::create_directories(c.exe.parent_path());
        // The title depends on the running module's file name, so the probe is copied under each
        // name and started from there.
        ASSERT_TRUE(CopyFileW(probePath().wstring().c_str(), c.exe.wstring().c_str(), FALSE)) << c.exe.string();
        // Called by another name on its command line: the title follows the file, never argv[0].
        const ChildRun run = runChild(c.exe, L" title", Streams::Piped, L"C:\\links\\kestrel_companion_x.exe");
        EXPECT_EQ(run.out, std::string(c.title) + "\n") << c.exe.string();
    }
}

TEST(WindowPlacement, ScalesByTheMonitorsDpiAndFitsTheWorkArea)
{
    // Rect holds x, y, width and height, not right and bottom edges: {-1920, 0, 1920, 1040} ends
    // at x = 0.
    const win32::Rect fullHd{0, 0, 1920, 1040};
    // The logical 10, 10, 1440 x 920 is scaled by dpi / 96 and then fitted. At 120 dpi the factor
    // is 1.25, so 10 becomes 12.5 and 12 is expected. At 144 dpi in 2170 x 1390 the right edge
    // would be 15 + 2160 = 2175, 5 too far, so x drops to 10; the bottom edge, 1395 against 1390,
    // moves y to 10 likewise.
    const struct {
        unsigned dpi;
        win32::Rect workArea;
        win32::Rect expected;
    } cases[] = {
        {96, fullHd, {10, 10, 1440, 920}},
        {120, {0, 0, 1920, 1200}, {12, 12, 1800, 1150}},
        {144, {0, 0, 3000, 2000}, {15, 15, 2160, 1380}},
        {144, fullHd, {0, 0, 1920, 1040}},                   // 2160 x 1380 would hang off a 1080p screen
        {144, {0, 0, 2200, 1400}, {15, 15, 2160, 1380}},      // fits exactly: origin and size kept
        {144, {0, 0, 2170, 1390}, {10, 10, 2160, 1380}},      // moved back inside, size kept
        {192, {0, 0, 3840, 2120}, {20, 20, 2880, 1840}},
        {168, {-1920, 0, 1920, 1040}, {-1920, 0, 1920, 1040}}, // a work area left of the primary
        {96, {1920, 200, 1920, 1040}, {1920, 200, 1440, 920}},
    };
    for (const auto &c : cases) {
        const auto placed = win32::placeWindow(win32::kLogicalWindowRect, c.dpi, c.workArea);
        EXPECT_EQ(placed, c.expected) << c.dpi << " dpi into " << c.workArea.width << "x" << c.workArea.height
                                      << " got " << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height;
    }
}

TEST(WindowPlacement, AHiddenWindowTakesItsPlaceAndStaysHidden)
{
    // The prefix runs at 144 DPI on a 3000 x 2000 screen, and this exe is per-monitor aware.
    EXPECT_EQ(win32::monitorDpiNear({10, 10}), 144u);
    const HWND window = CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"placement", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    win32::cloakWindow(window, true);
    const auto placed = win32::placeMainWindow(window);
    // The factor is 144 / 96 = 1.5: 10 gives 15, 1440 gives 2160 and 920 gives 1380, which fits
    // the screen unchanged.
    EXPECT_EQ(placed, (win32::Rect{15, 15, 2160, 1380}));
    // Read back from the system, so the test does not rest on the returned rectangle alone.
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 15);
    EXPECT_EQ(outer.top, 15);
    EXPECT_EQ(outer.right - outer.left, 2160);
    EXPECT_EQ(outer.bottom - outer.top, 1380);
    // IsWindowVisible looks at the window's visible style, not at cloaking, so this catches
    // placeMainWindow showing the window even while it is cloaked.
    EXPECT_FALSE(IsWindowVisible(window));
    win32::revealWindow(window);
    EXPECT_TRUE(IsWindowVisible(window));
    // Not destroyed here: wine waits 2 s for a window manager to withdraw a mapped window, and this
    // display has none. The process end takes it down.
}

namespace {

std::vector<BOOL> recordedDarkMode;
std::vector<DWORD> recordedAttributes;

HRESULT WINAPI recordAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size)
{
    recordedAttributes.push_back(attribute);
    // A value of another size is recorded as -1, which equals neither TRUE nor FALSE, so the
    // comparison fails without reading the wrong number of bytes.
    recordedDarkMode.push_back(size == sizeof(BOOL) ? *static_cast<const BOOL *>(value) : -1);
    return S_OK;
}

const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

} // namespace

TEST(TitleBarTheme, FollowsTheAppsThemeValueAndIgnoresOneThatIsNotADword)
{
    enum class Value { Dword0, Dword1, Missing, Text };
    const struct {
        Value value;
        std::vector<BOOL> dark; // what reaches DWM: nothing when the value cannot be read
    } cases[] = {
        {Value::Dword0, {TRUE}},
        {Value::Dword1, {FALSE}},
        {Value::Missing, {}},
        {Value::Text, {}},
    };
    for (const auto &c : cases) {
        // Each case starts without the value, so Missing really finds nothing and no type is left
        // over from the case before.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
        const DWORD zero = 0, one = 1;
        if (c.value == Value::Dword0 || c.value == Value::Dword1)
            RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD,
                            c.value == Value::Dword0 ? &zero : &one, sizeof(DWORD));
        // The text is four bytes, a digit and its terminator in UTF-16. That is exactly the size
        // of a DWORD, so only a check of the value's type can turn it down.
        if (c.value == Value::Text)
            RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_SZ, L"0", 4);
        recordedDarkMode.clear();
        recordedAttributes.clear();
        // The result tells whether the attribute was set. The null window does no harm because
        // recordAttribute ignores its handle.
        EXPECT_EQ(win32::applySystemTheme(nullptr, recordAttribute), !c.dark.empty());
        EXPECT_EQ(recordedDarkMode, c.dark) << static_cast<int>(c.value);
        for (DWORD attribute : recordedAttributes)
            EXPECT_EQ(attribute, 20u) << "the immersive dark mode attribute";
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");

    EXPECT_TRUE(win32::isThemeChangeMessage(WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0));
    EXPECT_TRUE(win32::isThemeChangeMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
    EXPECT_FALSE(win32::isThemeChangeMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl")));
    // WM_SETTINGCHANGE can arrive without a name in lParam; that must give false, not a read
    // through null.
    EXPECT_FALSE(win32::isThemeChangeMessage(WM_SETTINGCHANGE, 0, 0));
    EXPECT_FALSE(win32::isThemeChangeMessage(WM_SIZE, 0, 0));
}

namespace {

std::wstring versionText(const std::vector<char> &block, const wchar_t *name)
{
    wchar_t *value = nullptr;
    UINT length = 0;
    // The folder name joins the language 0x0409 and the code page 0x04e4, which is 1252: the same
    // pair the Translation entry is checked for.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
        return L"(none)";
    return value;
}

} // namespace

TEST(Resources, IconGroupManifestAndVersionBlock)
{
    const HMODULE self = GetModuleHandleW(nullptr);

    const HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(win32::kAppIconId), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const auto *header = static_cast<const WORD *>(LockResource(LoadResource(self, group)));
    // An icon group starts with three WORDs, reserved, type and count, so header[2] is the number
    // of images and the entries begin at header + 3.
    ASSERT_EQ(header[2], 6);
#pragma pack(push, 2)
    // An entry in the resource takes 14 bytes. Default alignment would pad the struct to 16, and
    // each entry after the first would be read from the wrong place.
    struct PackedEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    const auto *entries = reinterpret_cast<const PackedEntry *>(header + 3);
    std::vector<int> sizes;
    for (int i = 0; i < 6; ++i) {
        // The width is stored in one byte, so 256 is written as 0.
        sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].bitCount, 32) << sizes.back();
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
    for (int size : {16, 256}) {
        const HANDLE icon = LoadImageW(self, MAKEINTRESOURCEW(win32::kAppIconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        // GetIconInfo creates both bitmaps for the caller, so they are deleted separately from the
        // icon.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(static_cast<HICON>(icon));
    }

    const HRSRC manifest = FindResourceW(self, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifest, nullptr);
    // Resource data has no terminating null, so the length comes from SizeofResource.
    const std::string manifestText(static_cast<const char *>(LockResource(LoadResource(self, manifest))),
                                   SizeofResource(self, manifest));
    for (const char *needle : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                               "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifestText.find(needle), std::string::npos) << needle;

    // The block is read from this test program's own file, so it must be linked with the host's
    // version resource; the names checked below are therefore those of kestrel_desktop.
    const std::wstring path = win32::modulePath();
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedLength));
    // MAKELONG takes the low word first, so the major number lands in the high word: 1.1 is
    // 0x00010001.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(KESTREL_VERSION_MINOR, KESTREL_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(KESTREL_BUILD_NUMBER, KESTREL_VERSION_PATCH));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    // Written as literals on purpose of pinning the header's values: a new version number has to
    // be entered here and in the version strings below too.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u) << "1.1";
    EXPECT_EQ(fixed->dwFileVersionLS, (21u << 16) | 31u) << "21.31";

    struct {
        WORD language, codePage;
    } *translation = nullptr;
    UINT translationLength = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                               &translationLength));
    EXPECT_EQ(translation->language, 0x409);
    EXPECT_EQ(translation->codePage, 1252);
    EXPECT_EQ(versionText(block, L"FileVersion"), L"1.1.21+31");
    EXPECT_EQ(versionText(block, L"ProductVersion"), L"1.1.21+31");
    EXPECT_EQ(versionText(block, L"ProductName"), L"Kestrel Desktop");
    EXPECT_EQ(versionText(block, L"FileDescription"), L"Kestrel Desktop Workspace");
    EXPECT_EQ(versionText(block, L"InternalName"), L"kestrel_desktop");
    EXPECT_EQ(versionText(block, L"OriginalFilename"), L"kestrel_desktop.exe");
    EXPECT_NE(versionText(block, L"CompanyName"), L"(none)");
    EXPECT_NE(versionText(block, L"LegalCopyright"), L"(none)");
}

TEST(ProcessPreparation, LeavesASingleThreadedApartmentThatOleAccepts)
{
    const ChildRun run = runChild(probePath(), L" com");
    EXPECT_EQ(run.exitCode, 0u);
    // OleInitialize fails on a thread already in a multithreaded apartment, so ole=1 confirms what
    // sta=1 reports.
    EXPECT_EQ(run.out, "sta=1 ole=1\n");
}

TEST(ProcessPreparation, RedirectedOutputStillReachesTheParent)
{
    // The probe calls prepareProcess before it prints, so this shows that the console set-up
    // leaves redirected streams in place.
    const ChildRun run = runChild(probePath(), L" output");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, "out to parent\n");
    EXPECT_EQ(run.err, "error to parent\n");
}

TEST(StartupFailure, ShowsABoxOnlyWithoutConsoleAndRedirection)
{
    const struct {
        bool console, redirected, box;
    } rules[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const auto &r : rules) {
        win32::ProcessState state;
        state.consoleAttached = r.console;
        state.stderrRedirected = r.redirected;
        EXPECT_EQ(win32::failureNeedsBox(state), r.box) << r.console << r.redirected;
    }

    TempFolder folder;
    // The probe passes in a box function that writes the message to this file instead of opening a
    // dialog, so the file exists only if a box was asked for.
    const fs::path marker = folder.path / "box.txt";
    // Error redirected: the line goes there, no box.
    ChildRun run = runChild(probePath(), L" fail \"" + marker.wstring() + L"\"");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.err, "kestrel_desktop: The app module is missing: data\\app.so\n");
    // Has to be checked before the next run, which creates the file.
    EXPECT_FALSE(fs::exists(marker));
    // Started from the desktop (no console, nothing redirected): the box says it.
    run = runChild(probePath(), L" fail \"" + marker.wstring() + L"\"", Streams::None);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(fs::exists(marker));
    std::ifstream box(marker);
    const std::string text((std::istreambuf_iterator<char>(box)), std::istreambuf_iterator<char>());
    // The box shows the bare message; the program name in front belongs to the error stream only.
    EXPECT_EQ(text, "The app module is missing: data\\app.so");
}
