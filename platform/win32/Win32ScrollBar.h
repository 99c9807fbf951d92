// SPDX-License-Identifier: Apache-2.0
#pragma once
// The scroll bar component over the system's scroll bar control: the properties by dispatch id
// as every backend keeps them, shown by a vertical SCROLLBAR window; the operator moves it with
// the mouse, with the keyboard when it has the focus, or with the wheel over the message rows,
// and every move that changes the position sends notification 9.
#include "platform/ScrollBarComponent.h"
#include "platform/ScrollBarState.h"
#include "platform/win32/Win32Element.h"

namespace ver2 {

class Win32ScrollBar : public ElementOf<ScrollBarComponent, Win32Element>, public ScrollBarState {
  public:
    Win32ScrollBar(const ElementDesign& d, const ScrollBarDesign& s, Win32Toolkit& kit)
        : ElementOf(d, kit, nullptr), ScrollBarState(s) {}
    Variant getProperty(int32_t dispid) override { return ScrollBarState::getProperty(dispid); }
    void setProperty(int32_t dispid, const Variant& value) override;
    void setNotification(Notification handler) override { notify_ = std::move(handler); }
    // The window is the system's control, which draws itself; this draws it without one.
    void paint(HDC dc, SIZE size) override;

    // A WM_VSCROLL of the bar's window (SB_* code, thumb position for the thumb codes).
    void scrolled(int code, int thumb);
    // Wheel notches over the message rows (positive away from the operator).
    void wheel(int notches);
    // The operator moves to `wanted`, kept within 1..maximum - 7; notifies when it changed.
    void operatorMove(int wanted);

  protected:
    DWORD windowStyle() const override;
    const wchar_t* windowClass() const override { return L"SCROLLBAR"; }
    void windowMade() override;

  private:
    static constexpr int kPageLines = 8;  // the message rows shown at once
    void show();                          // range, position, enabled and visibility onto the window
    Notification notify_;
};

}  // namespace ver2
