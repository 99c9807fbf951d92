// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Ver2 control as a COM object: the panel behind IDispatch (dispatch ids and names from the
// type library), and the interfaces a form container needs to site it, activate it in place
// and give it the keys, size it, draw it and save the form. Created without a container it
// works windowless. One concern per source file:
//   Ver2Control.cpp             creation, identity (QueryInterface), the parts it is made of
//   Ver2ControlDispatch.cpp     IDispatch (the five properties through the host-call queue),
//                               the class information and the connection point
//   Ver2ControlEmbedding.cpp    IOleObject and in-place/UI activation, ambient properties
//   Ver2ControlKeys.cpp         the keys a container routes through OLE (Tab, the bar's keys)
//   Ver2ControlPersistence.cpp  IPersistStreamInit and IPersistPropertyBag
//   Ver2ControlView.cpp         IViewObject2: drawing for the container
//   Ver2Preview.cpp             the design-time picture a form designer shows
#include <ocidl.h>
#include <olectl.h>

#include <memory>

#include "composition/hostcalls/HostCallQueue.h"
#include "composition/windows/EventPoint.h"
#include "composition/windows/Module.h"
#include "composition/windows/Ver2Identity.h"
#include "composition/windows/Ver2Preview.h"
#include "panel/Ver2.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32PictureLoader.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Toolkit.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

#undef MessageBox

namespace ver2 {

// Creates a control and answers the interface asked for (the class factory's work).
HRESULT createVer2Control(IUnknown* outer, REFIID riid, void** object);

// HIMETRIC (0.01 mm) from twips.
inline LONG himetricOf(float twips) {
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
    Ver2Control();
    ~Ver2Control();
    Ver2Control(const Ver2Control&) = delete;
    Ver2Control& operator=(const Ver2Control&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argErr) override;

    // IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** p) override;

    // IPersistStreamInit and IPersistPropertyBag: the four properties a designer sets
    // (Verzeichnis, BildInit, BildShow, Temp) go with the form; DatenLesen is the host's call.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    // A new control, or one loaded already (then a protocol error of the container).
    HRESULT STDMETHODCALLTYPE InitNew() override;
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL) override;

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override;
    // The form goes: what the host held back is dropped, and a report of the call still
    // running goes to the log only (its box would belong to no form).
    HRESULT STDMETHODCALLTYPE Close(DWORD) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** m) override;
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** d) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                     LPCRECT pos) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** e) override;
    HRESULT STDMETHODCALLTYPE Update() override;
    HRESULT STDMETHODCALLTYPE IsUpToDate() override;
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* name) override;
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** e) override;
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override;

    // IOleWindow, IOleInPlaceObject and IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG m) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override;

    // IOleControl: no mnemonics; of the ambient properties only UserMode (the panel's look is
    // fixed by its pictures, so the ambient font and colours are not taken).
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override;
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override;

    // IViewObject2
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc,
                                   LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                   ULONG_PTR) override;
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                          LOGPALETTE** set) override;
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override;
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD flags, IAdviseSink* sink) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override;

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
    // The container's UserMode: in a form designer (False) no report opens a box, and the
    // design-time picture is shown where there is a sample installation (updatePreview).
    void readAmbients();
    // In design mode the window shows the preview's panel, in run mode (or once closed) the
    // control's own, which the host's properties set.
    void updatePreview();
    // The toolkit whose elements the window shows.
    Win32Toolkit& shown() { return preview_ ? preview_->toolkit() : toolkit_; }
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
    std::unique_ptr<Ver2Preview> preview_;  // in design mode, beside a sample installation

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

}  // namespace ver2
