// SPDX-License-Identifier: Apache-2.0
// IDispatch: the five properties, each set through the host-call queue.
#include <string>
#include <utility>

#include "composition/windows/ComPtr.h"
#include "composition/windows/Ver2Control.h"

namespace ver2 {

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

HRESULT Ver2Control::GetTypeInfoCount(UINT* n) {
    if (!n) return E_POINTER;
    *n = 1;
    return S_OK;
}

HRESULT Ver2Control::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    HRESULT hr = S_OK;
    *info = typeInfoOf(kIidVer2, &hr);
    return *info ? S_OK : hr;
}

HRESULT Ver2Control::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    HRESULT hr = S_OK;
    ComPtr<ITypeInfo> info(typeInfoOf(kIidVer2, &hr));
    if (!info) return hr;
    return info->GetIDsOfNames(names, count, ids);
}

HRESULT Ver2Control::GetClassInfo(ITypeInfo** info) {
    if (!info) return E_POINTER;
    HRESULT hr = S_OK;
    *info = typeInfoOf(kClsidVer2, &hr);
    return *info ? S_OK : hr;
}

HRESULT Ver2Control::GetGUID(DWORD kind, GUID* guid) {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = kDiidVer2Events;
    return S_OK;
}

HRESULT Ver2Control::EnumConnectionPoints(IEnumConnectionPoints** e) {
    if (!e) return E_POINTER;
    *e = new PointEnumerator(&points_, 0);
    return S_OK;
}

HRESULT Ver2Control::FindConnectionPoint(REFIID riid, IConnectionPoint** p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (riid != kDiidVer2Events) return CONNECT_E_NOCONNECTION;
    *p = &points_;
    points_.AddRef();
    return S_OK;
}

}  // namespace ver2
