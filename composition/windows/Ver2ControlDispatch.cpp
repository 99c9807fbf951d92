// SPDX-License-Identifier: Apache-2.0
// IDispatch: the five properties, each set through the host-call queue.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "composition/windows/ComPtr.h"
#include "composition/windows/Ver2Control.h"

namespace ver2 {

namespace {

// The automation type of a property's values, from the property table.
VARTYPE automationType(PropertyType type) {
    switch (type) {
        case PropertyType::Boolean:
            return VT_BOOL;
        case PropertyType::Text:
            return VT_BSTR;
        case PropertyType::Integer16:
            return VT_I2;
    }
    return VT_EMPTY;
}

}  // namespace

HRESULT Ver2Control::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO*, UINT* argErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    const PropertyInfo* property = propertyWithId(id);
    if (!property) return DISP_E_MEMBERNOTFOUND;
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
        if (!property->readable) return DISP_E_MEMBERNOTFOUND;  // set only
        if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        return get(id, result);
    }
    return DISP_E_MEMBERNOTFOUND;  // DISPATCH_PROPERTYPUTREF: no property holds an object
}

// The argument is converted as automation does it (VariantChangeType, by-reference values
// followed) to the property's type; a value that does not convert is the caller's error and
// the panel never sees it. The set goes through the queue as the property table says.
HRESULT Ver2Control::put(DISPID id, const VARIANT& value, UINT* argErr) {
    const PropertyInfo* property = propertyWithId(id);
    if (!property) return DISP_E_MEMBERNOTFOUND;
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr =
        VariantChangeType(&v, const_cast<VARIANT*>(&value), 0, automationType(property->type));
    if (FAILED(hr)) {
        if (argErr) *argErr = 0;
        return hr;
    }
    Variant argument;
    switch (property->type) {
        case PropertyType::Boolean:
            argument = v.boolVal != VARIANT_FALSE;
            break;
        case PropertyType::Text:
            argument = narrow({v.bstrVal, SysStringLen(v.bstrVal)});
            break;
        case PropertyType::Integer16:
            argument = static_cast<int16_t>(v.iVal);
            break;
    }
    VariantClear(&v);
    dirty_ = dirty_ || property->readable;  // what a host reads back is what a form saves
    Ver2* panel = panel_.get();
    queue_.submit(HostCallQueue::setOf(
        *property, [panel, id, argument] { panel->invoke(id, Access::Put, argument); }));
    return S_OK;
}

// Getters only copy fields: served at once, also while a box is open.
HRESULT Ver2Control::get(DISPID id, VARIANT* result) {
    const Variant value = panel_->invoke(id, Access::Get);
    VARIANT v;
    VariantInit(&v);
    if (const bool* b = std::get_if<bool>(&value)) {
        v.vt = VT_BOOL;
        v.boolVal = *b ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (const std::string* s = std::get_if<std::string>(&value)) {
        const std::wstring w = widen(*s);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        if (!v.bstrVal) return E_OUTOFMEMORY;
    } else {
        v.vt = VT_I2;
        v.iVal = std::get<int16_t>(value);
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
