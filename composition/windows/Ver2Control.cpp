// SPDX-License-Identifier: Apache-2.0
#include "composition/windows/Ver2Control.h"

#include <array>
#include <string>
#include <utility>

#include "composition/hostcalls/HostCallQueue.h"
#include "composition/windows/ComPtr.h"
#include "composition/windows/EventPoint.h"
#include "composition/windows/Module.h"
#include "composition/windows/Ver2Identity.h"
#include "panel/Ver2.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32PictureLoader.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Toolkit.h"
#include "platform/windows/Wide.h"
#include "platform/windows/WindowsServices.h"

#undef MessageBox

namespace ver2 {

namespace {

// HIMETRIC (0.01 mm) from twips.
LONG himetricOf(float twips) {
    return static_cast<LONG>(twips * 2540.0f / 1440.0f + 0.5f);
}

class Ver2Control final : public IDispatch,
                          public IProvideClassInfo2,
                          public IConnectionPointContainer,
                          public IPersistStreamInit,
                          public IPersistPropertyBag,
                          public IOleObject,
                          public IOleInPlaceObject,
                          public IOleInPlaceActiveObject,
                          public IOleControl,
                          public IViewObject2 {
  public:
    Ver2Control()
        : toolkit_(moduleInstance()),
          box_([this] { return window_; }),
          screen_([this] { return window_ ? window_ : parent_; }),
          points_(*this) {
        lockModule();
        toolkit_.setHost([this] { extentChanged(); },
                         [this](std::function<void()> call) {
                             queue_.submit({HostCallQueue::Kind::Refresh, 9, std::move(call)});
                         });
        panel_ = std::make_unique<Ver2>(
            Platform{toolkit_, box_, screen_, pictures_, services_.files, services_.scripting,
                     services_.clock, services_.profile, services_.environment});
        extent_ = {himetricOf(toolkit_.surfaceWidth()), himetricOf(toolkit_.surfaceHeight())};
    }
    ~Ver2Control() {
        destroyWindow();
        if (adviseHolder_) adviseHolder_->Release();
        if (viewSink_) viewSink_->Release();
        if (inPlaceSite_) inPlaceSite_->Release();
        if (site_) site_->Release();
        unlockModule();
    }
    Ver2Control(const Ver2Control&) = delete;
    Ver2Control& operator=(const Ver2Control&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kIidVer2)
            *out = static_cast<IDispatch*>(this);
        else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
            *out = static_cast<IProvideClassInfo2*>(this);
        else if (riid == IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer*>(this);
        else if (riid == IID_IPersistStreamInit)
            *out = static_cast<IPersistStreamInit*>(this);
        else if (riid == IID_IPersist)
            *out = static_cast<IPersistStreamInit*>(this);
        else if (riid == IID_IPersistPropertyBag)
            *out = static_cast<IPersistPropertyBag*>(this);
        else if (riid == IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else if (riid == IID_IOleInPlaceObject || riid == IID_IOleWindow)
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (riid == IID_IOleInPlaceActiveObject)
            *out = static_cast<IOleInPlaceActiveObject*>(this);
        else if (riid == IID_IOleControl)
            *out = static_cast<IOleControl*>(this);
        else if (riid == IID_IViewObject || riid == IID_IViewObject2)
            *out = static_cast<IViewObject2*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (!n) return E_POINTER;
        *n = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        HRESULT hr = S_OK;
        *info = typeInfoOf(kIidVer2, &hr);
        return *info ? S_OK : hr;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        HRESULT hr = S_OK;
        ComPtr<ITypeInfo> info(typeInfoOf(kIidVer2, &hr));
        if (!info) return hr;
        return info->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argErr) override;

    // IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        if (!info) return E_POINTER;
        HRESULT hr = S_OK;
        *info = typeInfoOf(kClsidVer2, &hr);
        return *info ? S_OK : hr;
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        if (!guid) return E_POINTER;
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
            *guid = GUID_NULL;
            return E_INVALIDARG;
        }
        *guid = kDiidVer2Events;
        return S_OK;
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) override {
        if (!e) return E_POINTER;
        *e = new PointEnumerator(&points_, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (riid != kDiidVer2Events) return CONNECT_E_NOCONNECTION;
        *p = &points_;
        points_.AddRef();
        return S_OK;
    }

    // IPersistStreamInit and IPersistPropertyBag: the panel keeps nothing with the form.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = kClsidVer2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
        if (!size) return E_POINTER;
        size->QuadPart = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag*, IErrorLog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag*, BOOL, BOOL) override { return S_OK; }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        *site = site_;
        if (site_) site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        InPlaceDeactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** m) override {
        if (m) *m = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** d) override {
        if (d) *d = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                     LPCRECT pos) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** e) override {
        return OleRegEnumVerbs(kClsidVer2, e);
    }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* name) override {
        if (!name) return E_POINTER;
        const std::size_t bytes = (wcslen(kUserType) + 1) * sizeof(wchar_t);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*name) return E_OUTOFMEMORY;
        memcpy(*name, kUserType, bytes);
        (void)form;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!size) return E_POINTER;
        extent_ = *size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
        return extentOf(aspect, size);
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override {
        if (!adviseHolder_) {
            const HRESULT hr = CreateOleAdviseHolder(&adviseHolder_);
            if (FAILED(hr)) return hr;
        }
        return adviseHolder_->Advise(sink, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** e) override {
        if (!e) return E_POINTER;
        *e = nullptr;
        return adviseHolder_ ? adviseHolder_->EnumAdvise(e) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override {
        if (!status) return E_POINTER;
        *status = aspect == DVASPECT_CONTENT ? kMiscStatus : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject and IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override {
        if (!w) return E_POINTER;
        *w = window_;
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override {
        if (uiActive_ && inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
        uiActive_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
        if (!pos) return E_POINTER;
        pos_ = *pos;
        if (window_)
            SetWindowPos(window_, nullptr, pos->left, pos->top, pos->right - pos->left,
                         pos->bottom - pos->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IOleControl: no mnemonics, no ambient properties read.
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override {
        if (!info) return E_POINTER;
        info->hAccel = nullptr;
        info->cAccel = 0;
        info->dwFlags = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

    // IViewObject2
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc,
                                   LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                   ULONG_PTR) override {
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!hdc || !bounds) return E_INVALIDARG;
        const RECT r{bounds->left, bounds->top, bounds->right, bounds->bottom};
        toolkit_.render(hdc, r);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                          LOGPALETTE** set) override {
        if (set) *set = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD* cookie) override {
        if (cookie) *cookie = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD flags, IAdviseSink* sink) override {
        if (viewSink_) viewSink_->Release();
        viewSink_ = sink;
        viewFlags_ = flags;
        if (viewSink_) viewSink_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
        if (aspects) *aspects = DVASPECT_CONTENT;
        if (flags) *flags = viewFlags_;
        if (sink) {
            *sink = viewSink_;
            if (viewSink_) viewSink_->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*,
                                        LPSIZEL size) override {
        return extentOf(aspect, size);
    }

  private:
    // OLEMISC: set the site first, activate when visible, inside-out, no links inside, and
    // recompose on resize.
    static constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
                                         OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
                                         OLEMISC_RECOMPOSEONRESIZE;

    HRESULT extentOf(DWORD aspect, SIZEL* size) const {
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!size) return E_POINTER;
        *size = extent_;
        return S_OK;
    }
    HRESULT put(DISPID id, const VARIANT& value, UINT* argErr);
    HRESULT get(DISPID id, VARIANT* result);
    HRESULT activate(IOleClientSite* site, HWND parent, LPCRECT pos, bool ui);
    void destroyWindow();
    // The panel set the surface's width or height: the control's extent follows, and the
    // container is asked for the new rectangle.
    void extentChanged();

    long refs_ = 1;
    Win32Toolkit toolkit_;
    Win32MessageBox box_;
    Win32Screen screen_;
    WindowsServices services_;
    Win32PictureLoader pictures_;
    std::unique_ptr<Ver2> panel_;
    HostCallQueue queue_;
    EventPoint points_;

    IOleClientSite* site_ = nullptr;
    IOleInPlaceSite* inPlaceSite_ = nullptr;
    IOleAdviseHolder* adviseHolder_ = nullptr;
    IAdviseSink* viewSink_ = nullptr;
    DWORD viewFlags_ = 0;
    HWND window_ = nullptr;
    HWND parent_ = nullptr;
    bool uiActive_ = false;
    SIZEL extent_{};
    RECT pos_{};
};

HRESULT Ver2Control::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO*, UINT* argErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    if (id < Ver2::kDatenLesen || id > Ver2::kTemp) return DISP_E_MEMBERNOTFOUND;
    // The host may release the control during a call (inside an open box): it lives on
    // until the call has returned.
    ComPtr<IDispatch> self(this, true);
    if (flags & DISPATCH_PROPERTYPUT) {
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (!params->rgvarg) return E_INVALIDARG;  // a broken caller: no argument to read
        if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        return put(id, params->rgvarg[0], argErr);
    }
    if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
        if (id == Ver2::kDatenLesen) return DISP_E_MEMBERNOTFOUND;  // set only
        if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        return get(id, result);
    }
    return DISP_E_MEMBERNOTFOUND;  // DISPATCH_PROPERTYPUTREF: no property holds an object
}

// The argument is converted as automation does it (VariantChangeType, by-reference values
// followed); a value that does not convert is the caller's error and the panel never sees it.
HRESULT Ver2Control::put(DISPID id, const VARIANT& value, UINT* argErr) {
    const VARTYPE type = id == Ver2::kVerzeichnis ? VT_BSTR : id == Ver2::kTemp ? VT_I2 : VT_BOOL;
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = VariantChangeType(&v, const_cast<VARIANT*>(&value), 0, type);
    if (FAILED(hr)) {
        if (argErr) *argErr = 0;
        return hr;
    }
    HostCallQueue::Call call{HostCallQueue::Kind::SetValue, id, {}};
    Ver2* panel = panel_.get();
    switch (id) {
        case Ver2::kDatenLesen:
            call.kind = HostCallQueue::Kind::Refresh;
            call.run = [panel, b = v.boolVal != VARIANT_FALSE] { panel->setDatenLesen(b); };
            break;
        case Ver2::kBildShow:
            call.kind = HostCallQueue::Kind::Initialise;
            call.run = [panel, b = v.boolVal != VARIANT_FALSE] { panel->setBildShow(b); };
            break;
        case Ver2::kBildInit:
            call.kind = HostCallQueue::Kind::Initialise;
            call.run = [panel, b = v.boolVal != VARIANT_FALSE] { panel->setBildInit(b); };
            break;
        case Ver2::kVerzeichnis:
            call.run = [panel, s = narrow({v.bstrVal, SysStringLen(v.bstrVal)})] {
                panel->setVerzeichnis(s);
            };
            break;
        default:
            call.run = [panel, i = v.iVal] { panel->setTemp(i); };
            break;
    }
    VariantClear(&v);
    queue_.submit(std::move(call));
    return S_OK;
}

// Getters only copy fields: served at once, also while a box is open.
HRESULT Ver2Control::get(DISPID id, VARIANT* result) {
    VARIANT v;
    VariantInit(&v);
    switch (id) {
        case Ver2::kBildShow:
            v.vt = VT_BOOL;
            v.boolVal = panel_->BildShow() ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case Ver2::kBildInit:
            v.vt = VT_BOOL;
            v.boolVal = panel_->BildInit() ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case Ver2::kVerzeichnis: {
            const std::wstring w = widen(panel_->Verzeichnis());
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
            if (!v.bstrVal) return E_OUTOFMEMORY;
            break;
        }
        default:
            v.vt = VT_I2;
            v.iVal = panel_->Temp();
            break;
    }
    if (result)
        *result = v;
    else
        VariantClear(&v);
    return S_OK;
}

HRESULT Ver2Control::SetClientSite(IOleClientSite* site) {
    if (!site) InPlaceDeactivate();
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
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
            if (window_) ShowWindow(window_, SW_HIDE);
            return S_OK;
        case OLEIVERB_DISCARDUNDOSTATE:
            return S_OK;
        default:
            return OLEOBJ_S_INVALIDVERB;
    }
}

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
        inPlaceSite_ = ips;
        inPlaceSite_->OnInPlaceActivate();
    }
    if (!window_) {
        HWND siteWindow = nullptr;
        if (FAILED(inPlaceSite_->GetWindow(&siteWindow)) || !siteWindow) siteWindow = parent;
        RECT at{}, clip{};
        OLEINPLACEFRAMEINFO frameInfo{};
        frameInfo.cb = sizeof frameInfo;
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* doc = nullptr;
        if (SUCCEEDED(inPlaceSite_->GetWindowContext(&frame, &doc, &at, &clip, &frameInfo))) {
            if (frame) frame->Release();
            if (doc) doc->Release();
        } else if (pos) {
            at = *pos;
        }
        pos_ = at;
        parent_ = siteWindow;
        window_ = toolkit_.createWindow(siteWindow, at);
        if (!window_) return E_FAIL;
        site->ShowObject();
    }
    ShowWindow(window_, SW_SHOWNA);
    if (ui && !uiActive_) {
        uiActive_ = true;
        inPlaceSite_->OnUIActivate();
        SetFocus(window_);
    }
    return S_OK;
}

HRESULT Ver2Control::InPlaceDeactivate() {
    UIDeactivate();
    destroyWindow();
    if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
        std::exchange(inPlaceSite_, nullptr)->Release();
    }
    return S_OK;
}

void Ver2Control::destroyWindow() {
    if (window_) toolkit_.destroyWindow();
    window_ = nullptr;
}

void Ver2Control::extentChanged() {
    extent_ = {himetricOf(toolkit_.surfaceWidth()), himetricOf(toolkit_.surfaceHeight())};
    if (!window_ || !inPlaceSite_) return;
    RECT r = pos_;
    const SIZE px = toolkit_.surfacePixels();
    r.right = r.left + px.cx;
    r.bottom = r.top + px.cy;
    // The container decides: it answers with SetObjectRects, or not at all.
    if (FAILED(inPlaceSite_->OnPosRectChange(&r)) || EqualRect(&pos_, &r) == FALSE)
        SetObjectRects(&r, &r);
}

}  // namespace

HRESULT createVer2Control(IUnknown* outer, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Ver2Control* control = nullptr;
    try {
        control = new Ver2Control();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = control->QueryInterface(riid, object);
    control->Release();
    return hr;
}

}  // namespace ver2
