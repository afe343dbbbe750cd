/*
 * Places, hides, reveals and decorates a top-level window through plain Win32 and DWM calls.
 * placeMainWindow asks for the DPI and work area of the monitor nearest the wanted origin, lets
 * placeWindow do the arithmetic and applies the result. The functions keep no state between calls;
 * the theme is read from the registry each time applySystemTheme runs, so a caller can run it
 * again whenever isThemeChangeMessage answers true.
 */
#include "win32_window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cwchar>

namespace kestrel::win32 {

namespace {

// Older SDK headers lack the attribute number; the value is fixed by Windows.
constexpr DWORD kUseImmersiveDarkMode = 20;

// Shrinks first, then moves. In an area from 0 to 1920, origin 1000 with extent 1440 would end at
// 2440, so the origin becomes 480. The last step pulls in an origin that lies before the area,
// whose own origin may be negative on a second monitor.
void fitAxis(int &origin, int &extent, int areaOrigin, int areaExtent)
{
    extent = std::min(extent, areaExtent);
    if (origin + extent > areaOrigin + areaExtent)
        origin = areaOrigin + areaExtent - extent;
    origin = std::max(origin, areaOrigin);
}

HMONITOR monitorNear(POINT point)
{
    return MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
}

} // namespace

Rect placeWindow(Rect logical, unsigned dpi, Rect workArea)
{
    // A DPI of 0 counts as 96. At 144 the scale is 1.5, so 10, 10, 1440, 920 becomes 15, 15, 2160,
    // 1380.
    const double scale = (dpi ? dpi : 96) / 96.0;
    Rect placed{static_cast<int>(logical.x * scale), static_cast<int>(logical.y * scale),
                static_cast<int>(logical.width * scale), static_cast<int>(logical.height * scale)};
    // An empty work area means the monitor could not be read; fitting into it would shrink the
    // window to nothing.
    if (workArea.width > 0 && workArea.height > 0) {
        fitAxis(placed.x, placed.width, workArea.x, workArea.width);
        fitAxis(placed.y, placed.height, workArea.y, workArea.height);
    }
    return placed;
}

unsigned monitorDpiNear(POINT point)
{
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (FAILED(GetDpiForMonitor(monitorNear(point), MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
        return 96;
    return dpiX;
}

Rect monitorWorkAreaNear(POINT point)
{
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in beforehand.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitorNear(point), &info))
        return {};
    const RECT &area = info.rcWork;
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

Rect placeMainWindow(HWND window)
{
    const POINT origin{kLogicalWindowRect.x, kLogicalWindowRect.y};
    const Rect placed = placeWindow(kLogicalWindowRect, monitorDpiNear(origin), monitorWorkAreaNear(origin));
    // Only the rectangle changes: the flags keep the stacking order and do not activate the
    // window.
    SetWindowPos(window, nullptr, placed.x, placed.y, placed.width, placed.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return placed;
}

void cloakWindow(HWND window, bool cloaked)
{
    const BOOL value = cloaked ? TRUE : FALSE;
    DwmSetWindowAttribute(window, DWMWA_CLOAK, &value, sizeof(value));
}

void revealWindow(HWND window)
{
    // Showing alone is not enough, as a cloaked window stays invisible even when shown.
    cloakWindow(window, false);
    ShowWindow(window, SW_SHOWNORMAL);
}

std::optional<bool> readLightAppTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value != 0;
}

bool applySystemTheme(HWND window, DwmAttributeSetter setter)
{
    const auto light = readLightAppTheme();
    if (!light)
        return false;
    // The registry value says light while the DWM attribute asks for dark, hence the inversion.
    const BOOL dark = *light ? FALSE : TRUE;
    if (!setter)
        setter = &DwmSetWindowAttribute;
    setter(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
    return true;
}

bool isThemeChangeMessage(UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // WM_SETTINGCHANGE can come without a text, so lParam is checked before it is read as a
    // string.
    if (message != WM_SETTINGCHANGE || !lParam)
        return false;
    return std::wcscmp(reinterpret_cast<const wchar_t *>(lParam), L"ImmersiveColorSet") == 0;
}

void setWindowIcons(HWND window)
{
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const auto load = [module](int size) {
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kAppIconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    };
    // A size that fails to load leaves that icon as it was. The window goes on using the handle it
    // is sent, so the handle is not destroyed here.
    if (HICON big = load(256))
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (HICON little = load(16))
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(little));
}

} // namespace kestrel::win32
