#pragma once

// The process side of the Windows program, before and after Qt runs: console, COM apartment, command
// line, module path and start-up failure. Plain Win32: no Qt here.

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::win32 {

struct ProcessState {
    bool consoleAttached = false; // the parent's console, or a new one under a debugger
    bool stdoutRedirected = false;
    bool stderrRedirected = false;
    bool comInitialised = false;
};

// Console first (the parent's, or a new one when a debugger runs us without one; once attached,
// output and error that were not redirected write to it), then COM as a single-threaded apartment:
// Qt's OLE set-up fails in a multi-threaded one.
ProcessState prepareProcess();
// Balances prepareProcess's COM start once the message loop is over.
void finishProcess(ProcessState &state);

// UTF-8 of a wide text; an invalid UTF-16 sequence (a lone surrogate) gives an empty text.
std::string wideToUtf8(std::wstring_view text);
std::string wideToUtf8(const wchar_t *text);
std::wstring utf8ToWide(std::string_view text);

// The arguments after the program name, from the wide command line (argv is in the ANSI code page).
std::vector<std::string> commandLineArguments();

// The executable's full path, however long; empty when it cannot be read.
std::wstring modulePath();

// Started from the desktop there is nowhere the error line shows, so a box says it as well.
bool failureNeedsBox(const ProcessState &state);
using FailureBox = void (*)(const wchar_t *title, const wchar_t *message);
void showFailureBox(const wchar_t *title, const wchar_t *message);
// Writes "kestrel_desktop: <message>" to standard error, and shows the box when nobody would see it.
void reportStartupFailure(const ProcessState &state, std::string_view message, FailureBox box = showFailureBox);

} // namespace kestrel::win32
