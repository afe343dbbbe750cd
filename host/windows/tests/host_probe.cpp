// A desktop program that does one start-up step of kestrel_desktop and reports on standard output,
// for the tests that need a process of their own: host_probe <step> [...].
#include "host/window_title_rule.h"
#include "host/windows/win32_process.h"

#include <windows.h>

#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

using namespace kestrel;

namespace {

void printHex(const std::string &text)
{
    for (unsigned char c : text)
        std::printf("%02x", c);
    std::printf("\n");
}

std::wstring markerPath;

void recordBox(const wchar_t *, const wchar_t *message)
{
    if (FILE *f = _wfopen(markerPath.c_str(), L"w")) {
        std::fputs(win32::wideToUtf8(message).c_str(), f);
        std::fclose(f);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring step = count > 1 ? argv[1] : L"";

    if (step == L"title") {
        std::printf("%s\n", host::windowTitleForPath(std::wstring_view(win32::modulePath())));
        return 0;
    }
    if (step == L"arguments") {
        // The probe's own step name is the first argument; what follows is what the app would get.
        for (const auto &argument : win32::commandLineArguments())
            printHex(argument);
        return 0;
    }
    win32::ProcessState state = win32::prepareProcess();
    if (step == L"com") {
        APTTYPE type{};
        APTTYPEQUALIFIER qualifier{};
        const bool sta = SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
        const HRESULT ole = OleInitialize(nullptr);
        std::printf("sta=%d ole=%d\n", sta ? 1 : 0, SUCCEEDED(ole) ? 1 : 0);
        if (SUCCEEDED(ole))
            OleUninitialize();
        win32::finishProcess(state);
        return 0;
    }
    if (step == L"output") {
        std::printf("out to parent\n");
        std::fprintf(stderr, "error to parent\n");
        return 0;
    }
    if (step == L"fail" && count > 2) {
        markerPath = argv[2];
        win32::reportStartupFailure(state, "The app module is missing: data\\app.so", recordBox);
        return 1;
    }
    return 2;
}
