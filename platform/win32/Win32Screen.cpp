// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32Screen.h"

#include "platform/Failure.h"

namespace ver2 {

namespace {

// Measures the monitor and the DPI afresh on each call, so a control moved to another monitor gets
// that one's size. Sizes in twips are pixels times 1440 / DPI; a failed query raises instead of
// returning zeros.
[[noreturn]] void noScreen() {
    raise(5, "Invalid procedure call or argument", "Ver2");
}

}  // namespace

RECT Win32Screen::monitor() {
    HWND w = window_ ? window_() : nullptr;
    // A window lying off every monitor still gets the nearest one.
    HMONITOR m = w ? MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST)
                   : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!m || !GetMonitorInfoW(m, &info)) noScreen();
    return info.rcMonitor;
}

SIZE Win32Screen::logicalDpi() {
    HDC dc = GetDC(nullptr);
    if (!dc) noScreen();
    SIZE dpi{GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
    ReleaseDC(nullptr, dc);
    // Keeps the divisions by DPI below from dividing by zero.
    if (dpi.cx <= 0 || dpi.cy <= 0) noScreen();
    return dpi;
}

float Win32Screen::widthTwips() {
    const RECT r = monitor();
    // At 96 DPI a pixel is 15 twips, so 1920 pixels give 28800.
    return static_cast<float>(r.right - r.left) * twipsPerPixelX();
}

float Win32Screen::heightTwips() {
    const RECT r = monitor();
    return static_cast<float>(r.bottom - r.top) * twipsPerPixelY();
}

float Win32Screen::twipsPerPixelX() {
    return 1440.0f / static_cast<float>(logicalDpi().cx);
}
float Win32Screen::twipsPerPixelY() {
    return 1440.0f / static_cast<float>(logicalDpi().cy);
}

}  // namespace ver2
