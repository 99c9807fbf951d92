// SPDX-License-Identifier: Apache-2.0
#pragma once
// The control's connection points: the one for its empty event interface __Ver2, and the
// enumerator IConnectionPointContainer::EnumConnectionPoints hands out.
#include <ocidl.h>
#include <olectl.h>

#include <array>
#include <utility>

#include "composition/windows/Module.h"
#include "composition/windows/Ver2Identity.h"
#include "platform/windows/Win32.h"

namespace ver2 {

// The one connection point of the control: the empty event interface. Sinks that take it (or
// IDispatch) are accepted and held (a container advises before it runs the form) but never
// called: the panel raises no events.
class EventPoint final : public IConnectionPoint {
  public:
    explicit EventPoint(IConnectionPointContainer& owner) : owner_(owner) {}
    // Releases the references of sinks that never called Unadvise.
    ~EventPoint() {
        for (IUnknown*& s : sinks_)
            if (s) s->Release();
    }
    // Lives inside the control and counts on its reference count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
            *out = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Counting on the owner means that a client holding only this point still keeps the whole
    // control alive, and with it the sink table.
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = kDiidVer2Events;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** c) override {
        if (!c) return E_POINTER;
        *c = &owner_;
        owner_.AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (!cookie) return E_POINTER;
        *cookie = 0;
        if (!sink) return E_POINTER;
        // The sink must take the event interface, or IDispatch through which it is called.
        IUnknown* held = nullptr;
        // IDispatch is tried only when the event interface is refused. Whichever query succeeds
        // leaves one reference in `held`, which the table takes over below without a further
        // AddRef.
        if (FAILED(sink->QueryInterface(kDiidVer2Events, reinterpret_cast<void**>(&held))) &&
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&held))))
            return CONNECT_E_CANNOTCONNECT;
        // The first free slot is used and its index plus one becomes the cookie, so 0 never names
        // a connection. With slots 0 and 2 taken, the new sink goes into slot 1 and gets cookie 2;
        // a cookie is thus reused after Unadvise.
        for (std::size_t i = 0; i < sinks_.size(); ++i) {
            if (!sinks_[i]) {
                sinks_[i] = held;
                *cookie = static_cast<DWORD>(i + 1);
                return S_OK;
            }
        }
        // All 16 slots are taken, so the reference gained by the query must be given back.
        held->Release();
        return CONNECT_E_ADVISELIMIT;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        // Zero is ruled out first because cookie - 1 would wrap around; valid cookies run from 1
        // to 16 and must name an occupied slot.
        if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        // The slot is emptied before the release, so a sink that calls back in from its Release
        // finds it free and cannot be released twice.
        std::exchange(sinks_[cookie - 1], nullptr)->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** e) override {
        if (e) *e = nullptr;
        return E_NOTIMPL;
    }

  private:
    // Held without a count of its own: the point is part of the owner, and a counted reference
    // would keep the control alive forever.
    IConnectionPointContainer& owner_;
    std::array<IUnknown*, 16> sinks_{};
};

// Enumerates the one connection point.
class PointEnumerator final : public IEnumConnectionPoints {
  public:
    // The reference on the point keeps the control alive through its owner, and the module lock
    // keeps the library loaded while the enumerator exists.
    PointEnumerator(IConnectionPoint* point, ULONG at) : point_(point), at_(at) {
        point_->AddRef();
        lockModule();
    }
    ~PointEnumerator() {
        point_->Release();
        unlockModule();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumConnectionPoints) {
            *out = static_cast<IEnumConnectionPoints*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because the member is gone after the delete.
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG n, IConnectionPoint** points, ULONG* fetched) override {
        // Only a request for exactly one element may leave out `fetched`; the return code then
        // tells whether it was delivered.
        if (!points || (n != 1 && !fetched)) return E_POINTER;
        ULONG got = 0;
        if (n > 0 && at_ == 0) {
            points[0] = point_;
            point_->AddRef();
            got = 1;
            at_ = 1;
        }
        if (fetched) *fetched = got;
        // From the start, Next(3) delivers one point and returns S_FALSE; a following Next(1)
        // delivers none and also returns S_FALSE.
        return got == n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override {
        const ULONG before = at_;
        at_ = n > 0 ? 1 : at_;
        // From position 0, Skip(1) gives 0 + 1 = 1 and succeeds, while Skip(2) gives 2 and returns
        // S_FALSE; both end at position 1.
        return before + n <= 1 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** e) override {
        // The copy starts at the current position, then moves independently.
        if (!e) return E_POINTER;
        *e = new PointEnumerator(point_, at_);
        return S_OK;
    }

  private:
    // Starts at 1 for the creator, who receives the new object without calling AddRef.
    long refs_ = 1;
    IConnectionPoint* point_;
    // 0 before the single point, 1 once it has been passed.
    ULONG at_;
};

}  // namespace ver2
