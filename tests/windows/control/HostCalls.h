// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the test hosts of the control share: its dispatch ids and the property calls a host
// makes through IDispatch::Invoke.
#include <oaidl.h>
#include <oleauto.h>

#include <string>

namespace ver2::test {

// The hosts pass these ids raw, without GetIDsOfNames, so they must equal the ids in the control's
// type library.
inline constexpr DISPID kDatenLesen = 0x68030000, kBildShow = 0x68030001, kBildInit = 0x68030002,
                        kVerzeichnis = 0x68030003, kTemp = 0x68030004;

inline HRESULT put(IDispatch* d, DISPID id, VARIANT v) {
    // Automation wants the new value of a put as a named argument; without this name the control
    // answers DISP_E_PARAMNOTOPTIONAL.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{&v, &named, 1, 1};
    return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
}

inline HRESULT putBool(IDispatch* d, DISPID id, bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, all bits set, so a plain C++ true (1) would not do.
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return put(d, id, v);
}

inline HRESULT putShort(IDispatch* d, DISPID id, short n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = n;
    return put(d, id, v);
}

inline HRESULT putText(IDispatch* d, DISPID id, const std::wstring& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s.c_str());
    const HRESULT hr = put(d, id, v);
    // The caller still owns the string after the put; this frees it, whether or not the call
    // succeeded.
    VariantClear(&v);
    return hr;
}

inline short getShort(IDispatch* d, DISPID id) {
    DISPPARAMS p{nullptr, nullptr, 0, 0};
    VARIANT r;
    VariantInit(&r);
    // A failed get yields -999, so the printed line shows it; id must name a VT_I2 property such
    // as kTemp, as iVal is read directly.
    if (FAILED(d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &p, &r, nullptr, nullptr)))
        return -999;
    return r.iVal;
}

}  // namespace ver2::test
