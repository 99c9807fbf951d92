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
#include "platform/win32/Win32ScrollBar.h"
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
        // A click into the control makes it the UI-active one, which takes the keys.
        toolkit_.setActivated([this] {
            if (inPlaceSite_ && !uiActive_) activate(site_, parent_, &pos_, true);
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

    // IPersistStreamInit and IPersistPropertyBag: the four properties a designer sets
    // (Verzeichnis, BildInit, BildShow, Temp) go with the form; DatenLesen is the host's call.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = kClsidVer2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
        if (!size) return E_POINTER;
        size->QuadPart = kStreamFixed + 2 * widen(panel_->Verzeichnis()).size();
        return S_OK;
    }
    // A new control, or one loaded already (then a protocol error of the container).
    HRESULT STDMETHODCALLTYPE InitNew() override { return loaded_ ? E_UNEXPECTED : S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL) override;

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        *site = site_;
        if (site_) site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // The form goes: what the host held back is dropped, and a report of the call still
    // running goes to the log only (its box would belong to no form).
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        InPlaceDeactivate();
        closed_ = true;
        queue_.dropHeld();
        box_.setBoxes(false);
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
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
        if (!pos) return E_POINTER;
        pos_ = *pos;
        if (window_)
            SetWindowPos(window_, nullptr, pos->left, pos->top, pos->right - pos->left,
                         pos->bottom - pos->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG m) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IOleControl: no mnemonics; of the ambient properties only UserMode (the panel's look is
    // fixed by its pictures, so the ambient font and colours are not taken).
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override {
        if (!info) return E_POINTER;
        info->hAccel = nullptr;
        info->cAccel = 0;
        info->dwFlags = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override {
        if (id == DISPID_AMBIENT_USERMODE || id == DISPID_UNKNOWN) readAmbients();
        return S_OK;
    }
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
    // The saved properties applied as a form's load applies them: in the host's order
    // (Verzeichnis, BildInit, BildShow, Temp), each only where it differs from a new
    // control's, so a form saved before its initialisation does not run one at load.
    void applyLoaded(const VARIANT (&values)[4]);
    // Stream: "V2P1", Verzeichnis (UTF-16 units, counted), Temp, BildInit, BildShow.
    static constexpr std::size_t kStreamFixed = 4 + 4 + 2 + 1 + 1;
    HRESULT get(DISPID id, VARIANT* result);
    HRESULT activate(IOleClientSite* site, HWND parent, LPCRECT pos, bool ui);
    void destroyWindow();
    // The container's UserMode: in a form designer (False) no report opens a box.
    void readAmbients();
    // A key the control does not take goes to the container (its next control, on Tab).
    HRESULT keyToContainer(LPMSG m);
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
    IOleInPlaceFrame* frame_ = nullptr;        // while in-place active
    IOleInPlaceUIWindow* uiWindow_ = nullptr;  // the document window, where there is one
    DWORD viewFlags_ = 0;
    HWND window_ = nullptr;
    HWND parent_ = nullptr;
    bool uiActive_ = false;
    bool userMode_ = true;
    bool dirty_ = false;
    bool loaded_ = false;
    bool closed_ = false;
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
    dirty_ = dirty_ || id != Ver2::kDatenLesen;
    queue_.submit(std::move(call));
    return S_OK;
}

namespace {

// The order of a form's load, and the names in a property bag.
constexpr DISPID kSaved[4] = {Ver2::kVerzeichnis, Ver2::kBildInit, Ver2::kBildShow, Ver2::kTemp};
constexpr const wchar_t* kSavedNames[4] = {L"Verzeichnis", L"BildInit", L"BildShow", L"Temp"};

}  // namespace

void Ver2Control::applyLoaded(const VARIANT (&values)[4]) {
    for (int i = 0; i < 4; ++i) {
        const VARIANT& v = values[i];
        const bool fresh = v.vt == VT_EMPTY || (v.vt == VT_BSTR && SysStringLen(v.bstrVal) == 0) ||
                           (v.vt == VT_BOOL && v.boolVal == VARIANT_FALSE) ||
                           (v.vt == VT_I2 && v.iVal == 0);
        if (!fresh) put(kSaved[i], v, nullptr);
    }
    loaded_ = true;
    dirty_ = false;
}

HRESULT Ver2Control::Save(IStream* stream, BOOL clearDirty) {
    if (!stream) return E_POINTER;
    const std::wstring dir = widen(panel_->Verzeichnis());
    std::string bytes("V2P1", 4);
    const auto add = [&bytes](const void* p, std::size_t n) {
        bytes.append(static_cast<const char*>(p), n);
    };
    const uint32_t units = static_cast<uint32_t>(dir.size());
    add(&units, 4);
    add(dir.data(), 2 * dir.size());
    const int16_t temp = panel_->Temp();
    add(&temp, 2);
    const uint8_t flags[2] = {panel_->BildInit() ? uint8_t{1} : uint8_t{0},
                              panel_->BildShow() ? uint8_t{1} : uint8_t{0}};
    add(flags, 2);
    ULONG wrote = 0;
    const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &wrote);
    if (FAILED(hr)) return hr;
    if (wrote != bytes.size()) return STG_E_MEDIUMFULL;
    if (clearDirty) dirty_ = false;
    return S_OK;
}

HRESULT Ver2Control::Load(IStream* stream) {
    if (!stream) return E_POINTER;
    if (loaded_) return E_UNEXPECTED;
    const auto read = [stream](void* p, ULONG n) {
        ULONG got = 0;
        return SUCCEEDED(stream->Read(p, n, &got)) && got == n;
    };
    char magic[4];
    uint32_t units = 0;
    if (!read(magic, 4) || std::string(magic, 4) != "V2P1" || !read(&units, 4) || units > 32767)
        return E_FAIL;  // not a stream this control saved
    std::wstring dir(units, L'\0');
    int16_t temp = 0;
    uint8_t flags[2] = {};
    if ((units && !read(dir.data(), 2 * units)) || !read(&temp, 2) || !read(flags, 2))
        return E_FAIL;
    VARIANT values[4];
    for (VARIANT& v : values) VariantInit(&v);
    values[0].vt = VT_BSTR;
    values[0].bstrVal = SysAllocStringLen(dir.data(), units);
    values[1].vt = values[2].vt = VT_BOOL;
    values[1].boolVal = flags[0] ? VARIANT_TRUE : VARIANT_FALSE;
    values[2].boolVal = flags[1] ? VARIANT_TRUE : VARIANT_FALSE;
    values[3].vt = VT_I2;
    values[3].iVal = temp;
    applyLoaded(values);
    for (VARIANT& v : values) VariantClear(&v);
    return S_OK;
}

// A bag's values are what the page or form file holds (a <param> is text): each is converted
// as a put converts it; one that is missing or does not convert is left as a new control has it.
HRESULT Ver2Control::Load(IPropertyBag* bag, IErrorLog* log) {
    if (!bag) return E_POINTER;
    if (loaded_) return E_UNEXPECTED;
    const VARTYPE types[4] = {VT_BSTR, VT_BOOL, VT_BOOL, VT_I2};
    VARIANT values[4];
    for (int i = 0; i < 4; ++i) {
        VariantInit(&values[i]);
        VARIANT raw;
        VariantInit(&raw);
        if (FAILED(bag->Read(kSavedNames[i], &raw, log))) continue;
        if (FAILED(VariantChangeType(&values[i], &raw, 0, types[i]))) VariantInit(&values[i]);
        VariantClear(&raw);
    }
    applyLoaded(values);
    for (VARIANT& v : values) VariantClear(&v);
    return S_OK;
}

HRESULT Ver2Control::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
    if (!bag) return E_POINTER;
    VARIANT values[4];
    for (VARIANT& v : values) VariantInit(&v);
    get(Ver2::kVerzeichnis, &values[0]);
    get(Ver2::kBildInit, &values[1]);
    get(Ver2::kBildShow, &values[2]);
    get(Ver2::kTemp, &values[3]);
    HRESULT hr = S_OK;
    for (int i = 0; i < 4 && SUCCEEDED(hr); ++i) hr = bag->Write(kSavedNames[i], &values[i]);
    for (VARIANT& v : values) VariantClear(&v);
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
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
    if (!site) {
        InPlaceDeactivate();
        queue_.dropHeld();  // the host let go: nothing it held back runs any more
    }
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    closed_ = closed_ || !site;
    readAmbients();
    return S_OK;
}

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
            // A verb of the container's own menu is the primary one; the standard verbs the
            // control does not have are not implemented.
            if (verb > 0) return activate(site ? site : site_, parent, pos, false);
            return E_NOTIMPL;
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
        if (FAILED(inPlaceSite_->GetWindowContext(&frame_, &uiWindow_, &at, &clip, &frameInfo)) &&
            pos)
            at = *pos;
        pos_ = at;
        parent_ = siteWindow;
        window_ = toolkit_.createWindow(siteWindow, at);
        if (!window_) return E_FAIL;
        site->ShowObject();
    }
    ShowWindow(window_, SW_SHOWNA);
    if (ui && !uiActive_) {
        // The UI-active object is the one the container hands its keys to: the frame and the
        // document window are told, the site learns that the control has the focus.
        uiActive_ = true;
        inPlaceSite_->OnUIActivate();
        auto* active = static_cast<IOleInPlaceActiveObject*>(this);
        if (frame_) frame_->SetActiveObject(active, kUserType);
        if (uiWindow_) uiWindow_->SetActiveObject(active, kUserType);
        HWND focus = GetFocus();
        if (focus != window_ && !IsChild(window_, focus)) SetFocus(window_);
        ComPtr<IOleControlSite> controlSite;
        if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleControlSite,
                                                     reinterpret_cast<void**>(controlSite.out()))))
            controlSite->OnFocus(TRUE);
    }
    return S_OK;
}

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

// The keys of the control: Tab goes from the control to its scroll bar (when shown) and on to
// the container's next control, Shift+Tab back; the arrow, page, Home and End keys move the
// rows while the bar has the focus. A container that routes keys through OLE calls this first,
// so the bar gets them whatever the container does with the message afterwards.
HRESULT Ver2Control::TranslateAccelerator(LPMSG m) {
    if (!m || !window_ || m->message != WM_KEYDOWN) return S_FALSE;
    HWND focus = GetFocus();
    if (!focus || (focus != window_ && !IsChild(window_, focus))) return S_FALSE;
    Win32ScrollBar* component = toolkit_.scrollBar();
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

HRESULT Ver2Control::InPlaceDeactivate() {
    UIDeactivate();
    destroyWindow();
    if (frame_) std::exchange(frame_, nullptr)->Release();
    if (uiWindow_) std::exchange(uiWindow_, nullptr)->Release();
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
