/*
 * Sets up a Windows process before its main work and reports a start that fails. prepareProcess
 * notes which standard streams the parent redirected, looks for a console, starts COM and returns
 * the outcome as a ProcessState. finishProcess uses that state to undo only a COM start that
 * succeeded, and reportStartupFailure uses it to decide whether a message box is needed. The text
 * helpers convert between UTF-8 and the UTF-16 of the Windows calls.
 */
#include "win32_process.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace kestrel::win32 {

namespace {

bool isRedirected(DWORD which)
{
    // Null means the process has no such handle and INVALID_HANDLE_VALUE that the query failed;
    // neither counts as redirected.
    const HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points a C stream at the console; when that fails, falls back to a copy of standard output.
void reopenOnConsole(FILE *stream, int descriptor)
{
    FILE *reopened = nullptr;
    // Descriptor 1 is left out because it would be copied onto itself; _fileno is negative when
    // standard output has no open file.
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0 && descriptor != 1 && _fileno(stdout) >= 0)
        _dup2(_fileno(stdout), descriptor);
}

} // namespace

ProcessState prepareProcess()
{
    ProcessState state;
    // Asked before a console is attached: AllocConsole installs standard handles of its own, which
    // would then pass for redirected ones.
    state.stdoutRedirected = isRedirected(STD_OUTPUT_HANDLE);
    state.stderrRedirected = isRedirected(STD_ERROR_HANDLE);

    if (AttachConsole(ATTACH_PARENT_PROCESS))
        state.consoleAttached = true;
    else if (IsDebuggerPresent() && AllocConsole())
        state.consoleAttached = true;
    if (state.consoleAttached) {
        // A redirected stream keeps going where the parent sent it.
        if (!state.stdoutRedirected)
            reopenOnConsole(stdout, 1);
        if (!state.stderrRedirected)
            reopenOnConsole(stderr, 2);
        std::ios::sync_with_stdio(true);
        // Output tried before there was a console may have set error bits, and a stream drops all
        // further text until they are cleared.
        std::cout.clear();
        std::cerr.clear();
    }

    // S_FALSE (already initialised on this thread) counts as success too and needs its own
    // CoUninitialize.
    state.comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    return state;
}

void finishProcess(ProcessState &state)
{
    if (state.comInitialised)
        CoUninitialize();
    // A second call then does nothing, so COM is not released twice.
    state.comInitialised = false;
}

std::string wideToUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures. With an explicit size no terminator is counted: a lone "é"
    // gives 2.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), length, nullptr, nullptr) != length)
        return {};
    return utf8;
}

std::string wideToUtf8(const wchar_t *text)
{
    return text ? wideToUtf8(std::wstring_view(text)) : std::string();
}

std::wstring utf8ToWide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // Flag 0 turns malformed bytes into U+FFFD instead of failing. A four-byte emoji gives length
    // 2, a surrogate pair.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR *split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(wideToUtf8(split[i]));
    // One block holds both the pointers and the strings, so it is freed only after the copies are
    // made.
    LocalFree(split);
    return arguments;
}

std::wstring modulePath()
{
    // A path may be longer than MAX_PATH; a cut one would name the wrong file.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0)
            return {};
        // A cut path returns the whole buffer size, so only a smaller length proves that it
        // fitted. The buffer grows 260, 520, 1040 and so on; 33280 is the last size tried.
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

bool failureNeedsBox(const ProcessState &state)
{
    return !state.consoleAttached && !state.stderrRedirected;
}

void showFailureBox(const wchar_t *title, const wchar_t *message)
{
    MessageBoxW(nullptr, message, title, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void reportStartupFailure(const ProcessState &state, std::string_view message, FailureBox box)
{
    // The precision bounds the read, since a string_view need not end in a zero.
    std::fprintf(stderr, "kestrel_desktop: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    if (box && failureNeedsBox(state))
        box(L"Kestrel SA", utf8ToWide(message).c_str());
}

} // namespace kestrel::win32
