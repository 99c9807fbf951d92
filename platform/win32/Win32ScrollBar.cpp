// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32ScrollBar.h"

#include <algorithm>

#include "platform/win32/Win32Toolkit.h"

namespace ver2 {

// Keeps a system scroll bar control in step with the position, range and flags held in
// ScrollBarState. Scroll codes and wheel notches both become a wanted position for operatorMove,
// which clamps and stores it, pushes it to the window through show() and then notifies. A property
// write only stores and calls show().
DWORD Win32ScrollBar::windowStyle() const {
    return WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | SBS_VERT;
}

void Win32ScrollBar::windowMade() {
    show();
}

void Win32ScrollBar::show() {
    HWND w = window();
    // State set before the window exists is not lost: windowMade calls show() again.
    if (!w) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 1;
    info.nMax = operatorMaximum();
    // Clamps only what is displayed; the stored position keeps its value.
    info.nPos = std::clamp<int>(position, info.nMin, info.nMax);
    SetScrollInfo(w, SB_CTL, &info, TRUE);
    EnableWindow(w, enabled ? TRUE : FALSE);
    ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32ScrollBar::setProperty(int32_t dispid, const Variant& value) {
    ScrollBarState::setProperty(dispid, value);
    show();
}

void Win32ScrollBar::operatorMove(int wanted) {
    if (!enabled) return;
    const auto clamped = static_cast<int16_t>(std::clamp<int>(wanted, 1, operatorMaximum()));
    // Dragging sends SB_THUMBTRACK and then SB_THUMBPOSITION with the same value; the second ends
    // here without another notification.
    if (clamped == position) return;
    position = clamped;
    show();
    // Through the control's gate: a move while a report box is open waits until it is closed.
    if (notify_) kit_.runNotification([n = notify_] { n(scrollbar::ChangeEvent, {}, {}, {}); });
}

void Win32ScrollBar::scrolled(int code, int thumb) {
    const int page = std::max<int>(1, pageStep);
    switch (code) {
        case SB_LINEUP:
            operatorMove(position - 1);
            break;
        case SB_LINEDOWN:
            operatorMove(position + 1);
            break;
        case SB_PAGEUP:
            operatorMove(position - page);
            break;
        case SB_PAGEDOWN:
            operatorMove(position + page);
            break;
        case SB_TOP:
            operatorMove(1);
            break;
        case SB_BOTTOM:
            operatorMove(operatorMaximum());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            operatorMove(thumb);
            break;
        default:
            break;
    }
}

void Win32ScrollBar::wheel(int notches) {
    // Three lines per notch stay in force if the system setting cannot be read.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == WHEEL_PAGESCROLL) lines = static_cast<UINT>(std::max<int>(1, pageStep));
    // Positive notches scroll up: from position 10, one notch of 3 lines asks for 7.
    operatorMove(position - notches * static_cast<int>(lines));
}

}  // namespace ver2
