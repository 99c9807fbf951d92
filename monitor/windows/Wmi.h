// SPDX-License-Identifier: Apache-2.0
#pragma once
// WMI for the sources that read it (the ACPI thermal zones, a hardware monitor's sensors): one
// namespace, connected at first use and, after a failure, tried again at most once a minute
// (a connection attempt to a namespace that is not there would otherwise be each pass's cost).
#include <wbemidl.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace ver2::monitor {

template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }
    void reset() {
        if (p) p->Release();
        p = nullptr;
    }
    T** out() { return reset(), &p; }
    T* operator->() const { return p; }
};

class WmiNamespace {
  public:
    using Clock = std::chrono::steady_clock;
    explicit WmiNamespace(std::wstring name) : name_(std::move(name)) {}

    // Hands each row of the WQL `query` to `row`; false when the namespace cannot be reached
    // (or was not reached within the last minute) or the query fails, with the reason in why().
    // Each row is waited for at most half a second: a provider that hangs ends the rows.
    bool query(const wchar_t* query, Clock::time_point now,
               const std::function<void(IWbemClassObject*)>& row);
    const std::string& why() const { return why_; }
    const std::wstring& name() const { return name_; }

  private:
    bool connect(Clock::time_point now);

    std::wstring name_;
    ComPtr<IWbemServices> services_;
    std::optional<Clock::time_point> lastTry_;
    std::string why_ = "not asked yet";
};

// A property of a row: as a whole number (0 when missing), a number, a text.
long longOf(IWbemClassObject* row, const wchar_t* name);
std::optional<double> numberOf(IWbemClassObject* row, const wchar_t* name);
std::optional<std::string> textOf(IWbemClassObject* row, const wchar_t* name);

}  // namespace ver2::monitor
