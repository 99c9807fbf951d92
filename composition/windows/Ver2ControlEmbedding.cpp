// SPDX-License-Identifier: Apache-2.0
// IOleObject and the in-place and UI activation in a container; its ambient properties.
#include <functional>
#include <memory>
#include <utility>

#include "composition/windows/ComPtr.h"
#include "composition/windows/Ver2Control.h"

namespace ver2 {

// Carries the control through its life in a container: sited, active in place, UI active,
// deactivated, closed. SetClientSite stores the site and reads UserMode, which decides whether the
// control's own panel or the design-time preview is shown. DoVerb and clicks lead to activate,
// which gets the in-place site, creates the window and, if asked, takes the keys;
// InPlaceDeactivate undoes this, UI state first. These steps share the window, site and rectangle
// members, and extentChanged keeps the size in line with the toolkit shown.
HRESULT Ver2Control::SetClientSite(IOleClientSite* site) {
    if (!site) {
        // Comes before site_ is replaced, because UIDeactivate still reports the lost focus
        // through the old site.
        InPlaceDeactivate();
        queue_.dropHeld();  // the host let go: nothing it held back runs any more
    }
    // The new site is AddRef'ed before the old one is released, so setting the same site again
    // cannot free it in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    // Once set, closed_ stays set: a later site brings back neither boxes nor preview.
    closed_ = closed_ || !site;
    readAmbients();
    return S_OK;
}

// Starts from run mode, so a missing site, a site without IDispatch, a failed query or a value
// that does not convert to a Boolean all leave UserMode true.
void Ver2Control::readAmbients() {
    userMode_ = true;
    ComPtr<IDispatch> ambients;
    if (site_ &&
        SUCCEEDED(site_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ambients.out())))) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT v;
        VariantInit(&v);
        if (SUCCEEDED(ambients->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT,
                                       DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr)) &&
            SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BOOL)))
            userMode_ = v.boolVal != VARIANT_FALSE;
        VariantClear(&v);
    }
    box_.setBoxes(userMode_ && !closed_);
    updatePreview();
}

// Compares the wanted state with the existing one and rebuilds only on a change, so repeated
// ambient notifications do not flicker the window. Without a sample installation it returns before
// the window is touched.
void Ver2Control::updatePreview() {
    const bool want = !userMode_ && !closed_ && site_;
    if (want == static_cast<bool>(preview_)) return;
    std::wstring base;
    if (want) {
        base = Ver2Preview::sampleBase(modulePath());
        if (base.empty()) return;  // no sample installation: the panel at its design size
    }
    const bool hadWindow = window_ != nullptr;
    // Must precede the change of preview_: shown() chooses by it, and the window has to be
    // destroyed by the toolkit that created it.
    destroyWindow();
    if (want) {
        preview_ = std::make_unique<Ver2Preview>(moduleInstance(), base, parent_);
        // The preview's deferred calls run at once; they do not pass through queue_, which serves
        // the control's own panel.
        preview_->toolkit().setHost([this] { extentChanged(); },
                                    [](std::function<void()> call) { call(); });
        preview_->toolkit().setActivated([this] {
            if (inPlaceSite_ && !uiActive_) activate(site_, parent_, &pos_, true);
        });
    } else {
        preview_.reset();
    }
    if (hadWindow) {
        // parent_ and pos_ outlive the old window, so the new one appears in its place. If there
        // was none, activate creates it later.
        window_ = shown().createWindow(parent_, pos_);
        if (window_) ShowWindow(window_, SW_SHOWNA);
    }
    extentChanged();
}

HRESULT Ver2Control::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                            LPCRECT pos) {
    switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
            return activate(site ? site : site_, parent, pos, false);
        case OLEIVERB_UIACTIVATE:
            return activate(site ? site : site_, parent, pos, true);
        case OLEIVERB_HIDE:
            // Only hides: the window and the in-place state stay, and a later show verb makes it
            // visible again through activate.
            if (window_) ShowWindow(window_, SW_HIDE);
            return S_OK;
        case OLEIVERB_DISCARDUNDOSTATE:
            return S_OK;
        default:
            // A verb of the container's own menu is the primary one; the standard verbs the
            // control does not have are not implemented.
            if (verb > 0) return activate(site ? site : site_, parent, pos, false);
            return E_NOTIMPL;
    }
}

// Works in stages, each skipped when already done: in-place site, window, UI activation. A second
// call with ui true therefore only adds the last stage to a control already in place.
HRESULT Ver2Control::activate(IOleClientSite* site, HWND parent, LPCRECT pos, bool ui) {
    if (!site) return E_UNEXPECTED;
    if (!inPlaceSite_) {
        IOleInPlaceSite* ips = nullptr;
        if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&ips))))
            return E_NOINTERFACE;
        if (ips->CanInPlaceActivate() != S_OK) {
            ips->Release();
            return E_FAIL;
        }
        // Keeps the reference from QueryInterface; InPlaceDeactivate releases it.
        inPlaceSite_ = ips;
        inPlaceSite_->OnInPlaceActivate();
    }
    if (!window_) {
        HWND siteWindow = nullptr;
        if (FAILED(inPlaceSite_->GetWindow(&siteWindow)) || !siteWindow) siteWindow = parent;
        RECT at{}, clip{};
        OLEINPLACEFRAMEINFO frameInfo{};
        frameInfo.cb = sizeof frameInfo;
        // The frame and document window arrive with references that InPlaceDeactivate releases.
        // The caller's rectangle serves only when this call fails.
        if (FAILED(inPlaceSite_->GetWindowContext(&frame_, &uiWindow_, &at, &clip, &frameInfo)) &&
            pos)
            at = *pos;
        pos_ = at;
        parent_ = siteWindow;
        window_ = shown().createWindow(siteWindow, at);
        if (!window_) return E_FAIL;
        site->ShowObject();
        if (preview_) extentChanged();  // the preview is laid out already: its size
    }
    ShowWindow(window_, SW_SHOWNA);
    if (ui && !uiActive_) {
        // The UI-active object is the one the container hands its keys to: the frame and the
        // document window are told, the site learns that the control has the focus.
        uiActive_ = true;
        // uiActive_ is already true here, so an activation that comes back from the container
        // during these calls skips this block.
        inPlaceSite_->OnUIActivate();
        auto* active = static_cast<IOleInPlaceActiveObject*>(this);
        if (frame_) frame_->SetActiveObject(active, kUserType);
        if (uiWindow_) uiWindow_->SetActiveObject(active, kUserType);
        HWND focus = GetFocus();
        // A child that already has the focus keeps it.
        if (focus != window_ && !IsChild(window_, focus)) SetFocus(window_);
        ComPtr<IOleControlSite> controlSite;
        if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleControlSite,
                                                     reinterpret_cast<void**>(controlSite.out()))))
            controlSite->OnFocus(TRUE);
    }
    return S_OK;
}

// Clears the flag first, so a container that calls back into UIDeactivate during the notifications
// gets an immediate S_OK.
HRESULT Ver2Control::UIDeactivate() {
    if (!uiActive_) return S_OK;
    uiActive_ = false;
    if (frame_) frame_->SetActiveObject(nullptr, nullptr);
    if (uiWindow_) uiWindow_->SetActiveObject(nullptr, nullptr);
    ComPtr<IOleControlSite> controlSite;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleControlSite,
                                                 reinterpret_cast<void**>(controlSite.out()))))
        controlSite->OnFocus(FALSE);
    if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
    return S_OK;
}

// May be called in any state, as each step tests what it undoes. The UI state goes first because
// it still needs frame_, uiWindow_ and inPlaceSite_.
HRESULT Ver2Control::InPlaceDeactivate() {
    UIDeactivate();
    destroyWindow();
    // The member is null before Release runs, so nothing called from there finds a stale pointer.
    if (frame_) std::exchange(frame_, nullptr)->Release();
    if (uiWindow_) std::exchange(uiWindow_, nullptr)->Release();
    if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
        std::exchange(inPlaceSite_, nullptr)->Release();
    }
    return S_OK;
}

void Ver2Control::destroyWindow() {
    if (window_) shown().destroyWindow();
    window_ = nullptr;
}

// The extent follows even without a window; the container is asked only while the control is in
// place.
void Ver2Control::extentChanged() {
    extent_ = {himetricOf(shown().surfaceWidth()), himetricOf(shown().surfaceHeight())};
    if (!window_ || !inPlaceSite_) return;
    // The top left corner stays: at (10, 20), a surface of 300 by 200 pixels asks for (10, 20,
    // 310, 220). If the container has set exactly that by the time the call returns, pos_ equals r
    // and nothing is left to do; otherwise r is applied here.
    RECT r = pos_;
    const SIZE px = shown().surfacePixels();
    r.right = r.left + px.cx;
    r.bottom = r.top + px.cy;
    // The container decides: it answers with SetObjectRects, or not at all.
    if (FAILED(inPlaceSite_->OnPosRectChange(&r)) || EqualRect(&pos_, &r) == FALSE)
        SetObjectRects(&r, &r);
}

HRESULT Ver2Control::GetClientSite(IOleClientSite** site) {
    if (!site) return E_POINTER;
    *site = site_;
    // The caller receives its own reference, or a null site with S_OK when none is set.
    if (site_) site_->AddRef();
    return S_OK;
}

HRESULT Ver2Control::SetHostNames(LPCOLESTR, LPCOLESTR) {
    return S_OK;
}

HRESULT Ver2Control::Close(DWORD) {
    InPlaceDeactivate();
    // Set before updatePreview, which then finds no preview wanted and drops an existing one. The
    // site itself is held until SetClientSite or the destructor releases it.
    closed_ = true;
    queue_.dropHeld();
    box_.setBoxes(false);
    updatePreview();
    return S_OK;
}

HRESULT Ver2Control::SetMoniker(DWORD, IMoniker*) {
    return E_NOTIMPL;
}

HRESULT Ver2Control::GetMoniker(DWORD, DWORD, IMoniker** m) {
    if (m) *m = nullptr;
    return E_NOTIMPL;
}

HRESULT Ver2Control::InitFromData(IDataObject*, BOOL, DWORD) {
    return E_NOTIMPL;
}

HRESULT Ver2Control::GetClipboardData(DWORD, IDataObject** d) {
    if (d) *d = nullptr;
    return E_NOTIMPL;
}

HRESULT Ver2Control::EnumVerbs(IEnumOLEVERB** e) {
    return OleRegEnumVerbs(kClsidVer2, e);
}

HRESULT Ver2Control::Update() {
    return S_OK;
}

HRESULT Ver2Control::IsUpToDate() {
    return S_OK;
}

HRESULT Ver2Control::GetUserClassID(CLSID* clsid) {
    return GetClassID(clsid);
}

HRESULT Ver2Control::GetUserType(DWORD form, LPOLESTR* name) {
    if (!name) return E_POINTER;
    // Counts the terminating null. The caller frees the string with CoTaskMemFree, hence the COM
    // allocator below.
    const std::size_t bytes = (wcslen(kUserType) + 1) * sizeof(wchar_t);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*name) return E_OUTOFMEMORY;
    memcpy(*name, kUserType, bytes);
    (void)form;
    return S_OK;
}

HRESULT Ver2Control::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    // Only records the size: the window is not resized, and the next extentChanged overwrites the
    // value with the surface's size.
    extent_ = *size;
    return S_OK;
}

HRESULT Ver2Control::GetExtent(DWORD aspect, SIZEL* size) {
    return extentOf(aspect, size);
}

// The holder is created on the first Advise. Until then Unadvise reports no connection and
// EnumAdvise succeeds with a null enumerator.
HRESULT Ver2Control::Advise(IAdviseSink* sink, DWORD* cookie) {
    if (!adviseHolder_) {
        const HRESULT hr = CreateOleAdviseHolder(&adviseHolder_);
        if (FAILED(hr)) return hr;
    }
    return adviseHolder_->Advise(sink, cookie);
}

HRESULT Ver2Control::Unadvise(DWORD cookie) {
    return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
}

HRESULT Ver2Control::EnumAdvise(IEnumSTATDATA** e) {
    if (!e) return E_POINTER;
    *e = nullptr;
    return adviseHolder_ ? adviseHolder_->EnumAdvise(e) : S_OK;
}

HRESULT Ver2Control::GetMiscStatus(DWORD aspect, DWORD* status) {
    if (!status) return E_POINTER;
    *status = aspect == DVASPECT_CONTENT ? kMiscStatus : 0;
    return S_OK;
}

HRESULT Ver2Control::SetColorScheme(LOGPALETTE*) {
    return E_NOTIMPL;
}

HRESULT Ver2Control::GetWindow(HWND* w) {
    if (!w) return E_POINTER;
    *w = window_;
    return window_ ? S_OK : E_FAIL;
}

HRESULT Ver2Control::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

// The container's rectangle is recorded even without a window, and the clipping rectangle is not
// used.
HRESULT Ver2Control::SetObjectRects(LPCRECT pos, LPCRECT) {
    if (!pos) return E_POINTER;
    pos_ = *pos;
    if (window_)
        SetWindowPos(window_, nullptr, pos->left, pos->top, pos->right - pos->left,
                     pos->bottom - pos->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

HRESULT Ver2Control::ReactivateAndUndo() {
    return INPLACE_E_NOTUNDOABLE;
}

HRESULT Ver2Control::OnFrameWindowActivate(BOOL) {
    return S_OK;
}

HRESULT Ver2Control::OnDocWindowActivate(BOOL) {
    return S_OK;
}

HRESULT Ver2Control::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    return S_OK;
}

HRESULT Ver2Control::EnableModeless(BOOL) {
    return S_OK;
}

HRESULT Ver2Control::GetControlInfo(CONTROLINFO* info) {
    if (!info) return E_POINTER;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

HRESULT Ver2Control::OnMnemonic(MSG*) {
    return S_OK;
}

HRESULT Ver2Control::OnAmbientPropertyChange(DISPID id) {
    // DISPID_UNKNOWN tells of a change without naming one property, so UserMode is read again then
    // too.
    if (id == DISPID_AMBIENT_USERMODE || id == DISPID_UNKNOWN) readAmbients();
    return S_OK;
}

HRESULT Ver2Control::FreezeEvents(BOOL) {
    return S_OK;
}

}  // namespace ver2
