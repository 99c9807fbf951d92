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
    if (!w) return;
    // A page of eight lines, as the rows show them: the thumb takes the page's share of the bar,
    // and the positions stay 1..maximum - 7 (the highest is nMax - nPage + 1).
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 1;
    info.nMax = operatorMaximum() + kPageLines - 1;
    info.nPage = kPageLines;
    info.nPos = std::clamp<int>(position, 1, operatorMaximum());
    SetScrollInfo(w, SB_CTL, &info, TRUE);
    EnableWindow(w, enabled ? TRUE : FALSE);
    ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
}

// Without a window (the container's rendering) the bar is drawn as the system draws it: the two
// arrow buttons, the track and the thumb with the page's share at the position; disabled, or
// with nothing to scroll, no thumb.
void Win32ScrollBar::paint(HDC dc, SIZE size) {
    const int arrow = std::min<int>(size.cx, size.cy / 2);
    RECT track{0, arrow, size.cx, size.cy - arrow};
    FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    const UINT inactive = enabled && operatorMaximum() > 1 ? 0 : DFCS_INACTIVE;
    RECT up{0, 0, size.cx, arrow}, down{0, size.cy - arrow, size.cx, size.cy};
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | inactive);
    DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | inactive);
    if (inactive) return;
    const int span = track.bottom - track.top;
    const int lines = operatorMaximum() + kPageLines - 1;
    const int thumb = std::min(span, std::max(arrow / 2, span * kPageLines / lines));
    const int top = track.top + (span - thumb) *
                                    (std::clamp<int>(position, 1, operatorMaximum()) - 1) /
                                    std::max(1, operatorMaximum() - 1);
    RECT t{0, top, size.cx, top + thumb};
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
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
