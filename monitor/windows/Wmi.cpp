// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/Wmi.h"

#include "monitor/windows/WindowsText.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"

namespace ver2::monitor {

bool WmiNamespace::connect(Clock::time_point now) {
    // Set before the attempt, so that a failed one also starts the pause query() keeps.
    lastTry_ = now;
    // The pass's thread joins the multithreaded apartment once; a thread that already has
    // another apartment keeps it.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (void)init;
    ComPtr<IWbemLocator> locator;
    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWbemLocator, reinterpret_cast<void**>(locator.out()));
    if (SUCCEEDED(hr)) {
        BSTR ns = SysAllocString(name_.c_str());
        hr = locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                    services_.out());
        SysFreeString(ns);
    }
    if (SUCCEEDED(hr))
        CoSetProxyBlanket(services_.p, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) {
        why_ = hr == static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE)
                   ? "no such namespace"
                   : systemError("WMI is not available", static_cast<unsigned long>(hr));
        // An empty services_ is what tells query() to connect again.
        services_.reset();
        return false;
    }
    return true;
}

bool WmiNamespace::query(const wchar_t* query, Clock::time_point now,
                         const std::function<void(IWbemClassObject*)>& row) {
    // The pause counts from the last connection attempt and applies only while disconnected: after
    // a failed attempt at 0 s, a call at 59 s returns false with why_ unchanged, and one at 60 s
    // tries again.
    if (!services_.p && lastTry_ && now - *lastTry_ < std::chrono::seconds(60)) return false;
    if (!services_.p && !connect(now)) return false;
    ComPtr<IEnumWbemClassObject> rows;
    BSTR wql = SysAllocString(L"WQL");
    BSTR text = SysAllocString(query);
    // With these flags the call returns before the rows are ready, and each row can be read only
    // once, in order.
    const HRESULT hr = services_->ExecQuery(
        wql, text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, rows.out());
    SysFreeString(wql);
    SysFreeString(text);
    if (FAILED(hr)) {
        why_ = systemError("the query failed", static_cast<unsigned long>(hr));
        // Drops the connection so that a later call makes a new one; if the last attempt is 60 s
        // old or more, the next call does so at once.
        services_.reset();
        return false;
    }
    for (;;) {
        ComPtr<IWbemClassObject> r;
        ULONG n = 0;
        // The end of the rows, a timeout of 500 ms and an error all leave the loop here; the rows
        // already handed over count and the query returns true.
        if (rows->Next(500, 1, r.out(), &n) != WBEM_S_NO_ERROR || n == 0) break;
        // The row is released at the end of this turn, so a callback that keeps the pointer must
        // take its own reference.
        row(r.p);
    }
    why_.clear();
    return true;
}

long longOf(IWbemClassObject* row, const wchar_t* name) {
    VARIANT v;
    VariantInit(&v);
    long result = 0;
    // The value is converted in place, so a text "42" gives 42; a null value does not convert and
    // leaves 0.
    if (SUCCEEDED(row->Get(name, 0, &v, nullptr, nullptr)) &&
        SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)))
        result = v.lVal;
    VariantClear(&v);
    return result;
}

std::optional<double> numberOf(IWbemClassObject* row, const wchar_t* name) {
    VARIANT v;
    VariantInit(&v);
    std::optional<double> result;
    // An empty variant would convert to 0, so it is ruled out first: no value must stay distinct
    // from a measured 0.
    if (SUCCEEDED(row->Get(name, 0, &v, nullptr, nullptr)) && v.vt != VT_NULL && v.vt != VT_EMPTY &&
        SUCCEEDED(VariantChangeType(&v, &v, 0, VT_R8)))
        result = v.dblVal;
    VariantClear(&v);
    return result;
}

std::optional<std::string> textOf(IWbemClassObject* row, const wchar_t* name) {
    VARIANT v;
    VariantInit(&v);
    std::optional<std::string> result;
    // Nothing is converted here: a numeric property gives no text.
    if (SUCCEEDED(row->Get(name, 0, &v, nullptr, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
        result = narrow(v.bstrVal);
    VariantClear(&v);
    return result;
}

}  // namespace ver2::monitor
