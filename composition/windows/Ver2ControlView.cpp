// SPDX-License-Identifier: Apache-2.0
// IViewObject2: the container's rendering of the control, also without a window.
#include "composition/windows/Ver2Control.h"

namespace ver2 {

// Paints into the caller's device context and rectangle and never touches window_, so it also
// works before a window exists. Only the content aspect is drawn.
HRESULT Ver2Control::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc, LPCRECTL bounds,
                          LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!hdc || !bounds) return E_INVALIDARG;
    // RECTL and RECT are distinct types, so the edges are copied one by one.
    const RECT r{bounds->left, bounds->top, bounds->right, bounds->bottom};
    shown().render(hdc, r);
    return S_OK;
}

// S_FALSE with a null set tells the container that there is no palette to realize.
HRESULT Ver2Control::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set) {
    if (set) *set = nullptr;
    return S_FALSE;
}

HRESULT Ver2Control::Freeze(DWORD, LONG, void*, DWORD* cookie) {
    if (cookie) *cookie = 0;
    return E_NOTIMPL;
}

HRESULT Ver2Control::Unfreeze(DWORD) {
    return E_NOTIMPL;
}

// Holds one sink at a time: a new one replaces the last, and null ends the connection.
HRESULT Ver2Control::SetAdvise(DWORD, DWORD flags, IAdviseSink* sink) {
    if (viewSink_) viewSink_->Release();
    viewSink_ = sink;
    viewFlags_ = flags;
    if (viewSink_) viewSink_->AddRef();
    return S_OK;
}

HRESULT Ver2Control::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) *aspects = DVASPECT_CONTENT;
    if (flags) *flags = viewFlags_;
    if (sink) {
        *sink = viewSink_;
        // The caller receives a reference of its own and must release it.
        if (viewSink_) viewSink_->AddRef();
    }
    return S_OK;
}

HRESULT Ver2Control::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    return extentOf(aspect, size);
}

}  // namespace ver2
