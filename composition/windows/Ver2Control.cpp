// SPDX-License-Identifier: Apache-2.0
// The control's creation and the parts it is made of.
#include "composition/windows/Ver2Control.h"

#include <utility>

namespace ver2 {

// Builds and tears down the control, hands it out through createVer2Control and answers for its
// interfaces. The constructor ties the toolkit's callbacks to the host-call queue and to
// activation, then builds the panel on members declared before it. The object starts with one
// reference, which createVer2Control gives up after QueryInterface. lockModule here and
// unlockModule in the destructor keep the library counted as in use meanwhile.
Ver2Control::Ver2Control()
    : toolkit_(moduleInstance()),
      box_([this] { return window_; }),
      screen_([this] { return window_ ? window_ : parent_; }),
      points_(*this) {
    lockModule();
    toolkit_.setHost([this] { extentChanged(); },
                     [this](std::function<void()> call) {
                         queue_.submit({CallKind::Refresh, 9, std::move(call)});
                     });
    // A click into the control makes it the UI-active one, which takes the keys.
    toolkit_.setActivated([this] {
        // A click while not in-place active is ignored. Otherwise the window normally exists and
        // activate only has its UI part left to do.
        if (inPlaceSite_ && !uiActive_) activate(site_, parent_, &pos_, true);
    });
    panel_ = std::make_unique<Ver2>(Platform{toolkit_, box_, screen_, pictures_, services_.files,
                                             services_.scripting, services_.clock,
                                             services_.profile, services_.environment});
    // Twips become HIMETRIC, rounded: 1440 twips give 2540.
    extent_ = {himetricOf(toolkit_.surfaceWidth()), himetricOf(toolkit_.surfaceHeight())};
}

Ver2Control::~Ver2Control() {
    // The window goes while toolkit_ and preview_ still live, since members are destroyed only
    // after this body.
    destroyWindow();
    if (adviseHolder_) adviseHolder_->Release();
    if (viewSink_) viewSink_->Release();
    if (inPlaceSite_) inPlaceSite_->Release();
    if (site_) site_->Release();
    unlockModule();
}

HRESULT createVer2Control(IUnknown* outer, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Ver2Control* control = nullptr;
    try {
        control = new Ver2Control();
    } catch (...) {
        // No C++ exception may cross the COM boundary, so whatever the constructor throws becomes
        // this code.
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = control->QueryInterface(riid, object);
    // Drops the constructor's reference: the caller's remains, or, when the interface was refused,
    // the count reaches zero and the control deletes itself.
    control->Release();
    return hr;
}

HRESULT Ver2Control::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown must give the same pointer on every query, as COM compares identity by it; the
    // IDispatch base is the one chosen.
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

}  // namespace ver2
