// SPDX-License-Identifier: Apache-2.0
// The keys a container routes through OLE to the UI-active control.
#include "composition/windows/ComPtr.h"
#include "composition/windows/Ver2Control.h"
#include "platform/win32/Win32ScrollBar.h"

namespace ver2 {

// The keys of the control: Tab goes from the control to its scroll bar (when shown) and on to
// the container's next control, Shift+Tab back; the arrow, page, Home and End keys move the
// rows while the bar has the focus. A container that routes keys through OLE calls this first,
// so the bar gets them whatever the container does with the message afterwards.
HRESULT Ver2Control::TranslateAccelerator(LPMSG m) {
    if (!m || !window_ || m->message != WM_KEYDOWN) return S_FALSE;
    HWND focus = GetFocus();
    if (!focus || (focus != window_ && !IsChild(window_, focus))) return S_FALSE;
    Win32ScrollBar* component = shown().scrollBar();
    HWND bar = component ? component->window() : nullptr;
    if (bar && (!IsWindowVisible(bar) || !IsWindowEnabled(bar))) bar = nullptr;
    const bool onBar = bar && focus == bar;
    switch (m->wParam) {
        case VK_TAB: {
            const bool back = GetKeyState(VK_SHIFT) < 0;
            if (!back && bar && !onBar) {
                SetFocus(bar);
                return S_OK;
            }
            if (back && onBar) {
                SetFocus(window_);
                return S_OK;
            }
            return keyToContainer(m);
        }
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            if (!onBar) return S_FALSE;
            SendMessageW(bar, m->message, m->wParam, m->lParam);
            return S_OK;
        default:
            return S_FALSE;
    }
}

HRESULT Ver2Control::keyToContainer(LPMSG m) {
    ComPtr<IOleControlSite> controlSite;
    if (!site_ || FAILED(site_->QueryInterface(IID_IOleControlSite,
                                               reinterpret_cast<void**>(controlSite.out()))))
        return S_FALSE;
    // KEYMODIFIERS: shift 1, control 2, alt 4 (the toolchain's headers lack the names).
    DWORD modifiers = 0;
    if (GetKeyState(VK_SHIFT) < 0) modifiers |= 1;
    if (GetKeyState(VK_CONTROL) < 0) modifiers |= 2;
    if (GetKeyState(VK_MENU) < 0) modifiers |= 4;
    return controlSite->TranslateAccelerator(m, modifiers) == S_OK ? S_OK : S_FALSE;
}

}  // namespace ver2
