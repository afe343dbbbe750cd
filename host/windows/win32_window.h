#pragma once

// What Qt leaves to the Windows program around its main window: placement by the monitor's DPI,
// staying unseen until the first frame, the title bar's light or dark theme and the icons.
// Plain Win32: no Qt here.

#include <windows.h>

#include <optional>

namespace kestrel::win32 {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect &, const Rect &) = default;
};

// The main window's place in logical pixels.
inline constexpr Rect kLogicalWindowRect{10, 10, 1440, 920};

// The logical rectangle scaled by dpi / 96 (truncated), then fitted into the work area: origin and
// size stay as they are whenever they fit; a window larger than the work area shrinks to it, and one
// that hangs over its edge moves back inside.
Rect placeWindow(Rect logical, unsigned dpi, Rect workArea);

// The DPI and work area of the monitor nearest the point (physical pixels).
unsigned monitorDpiNear(POINT point);
Rect monitorWorkAreaNear(POINT point);

// Sets the outer rectangle of the hidden window from kLogicalWindowRect and the monitor nearest its
// origin; returns the rectangle used.
Rect placeMainWindow(HWND window);

// Keeps the window unseen (cloaked, and not shown) until reveal; reveal shows it normally.
void cloakWindow(HWND window, bool cloaked);
void revealWindow(HWND window);

// The user's app theme: true for light, false for dark, nothing when the value is missing or not a DWORD.
std::optional<bool> readLightAppTheme();
using DwmAttributeSetter = HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);
// Sets the dark title bar to match the theme; leaves it alone when the theme cannot be read.
// Returns whether the attribute was set.
bool applySystemTheme(HWND window, DwmAttributeSetter setter = nullptr);
// A message after which the theme may have changed.
bool isThemeChangeMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Icon group 101 of the executable as the window's big (256) and small (16) icons.
inline constexpr int kAppIconId = 101;
void setWindowIcons(HWND window);

} // namespace kestrel::win32
