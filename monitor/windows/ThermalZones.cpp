// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/ThermalZones.h"

#include <wbemidl.h>

#include <cmath>

#include "monitor/windows/WindowsText.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"

namespace ver2::monitor {

Reading thermalReading(const std::string& instance, long tenthsKelvin, long criticalTenthsKelvin,
                       const Config& config) {
    std::string zone = instance.substr(instance.find_last_of('\\') + 1);
    if (const auto u = zone.rfind('_'); u != std::string::npos && u > 0) zone.resize(u);
    const SensorRule* rule = config.ruleFor("acpi_thermal", "acpi_thermal", zone, "");
    Reading r;
    r.item = Item::Temperature, r.unit = Unit::Celsius;
    r.id = "acpi_thermal/" + zone;
    r.name = rule && rule->label ? *rule->label : "Thermal zone " + zone;
    const double celsius = std::round(tenthsKelvin - 2731.5) / 10.0;
    if (tenthsKelvin > 0 && celsius > -273.15 && celsius < 2000)
        r.value = celsius;
    else
        r.unreadable = true;
    Limits zoneLimits;
    if (criticalTenthsKelvin > 2731)
        zoneLimits.failAbove = std::round(criticalTenthsKelvin - 2731.5) / 10.0;
    r.limits = mergedLimits(rule, zoneLimits, config.defaults[int(Item::Temperature)]);
    if (rule && rule->ignore) r.unreadable = false, r.value.reset(), r.id.clear();
    return r;
}

namespace {

template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() { reset(); }
    void reset() {
        if (p) p->Release();
        p = nullptr;
    }
    T** out() { return reset(), &p; }
    T* operator->() const { return p; }
};

long longOf(IWbemClassObject* o, const wchar_t* name) {
    VARIANT v;
    VariantInit(&v);
    long result = 0;
    if (SUCCEEDED(o->Get(name, 0, &v, nullptr, nullptr)) &&
        SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)))
        result = v.lVal;
    VariantClear(&v);
    return result;
}

class ThermalZoneSource : public Source {
  public:
    explicit ThermalZoneSource(const Config& config) : config_(config) {}
    void collect(Snapshot& out, Clock::time_point now) override {
        zones_ = 0;
        if (!services_.p && lastTry_ && now - *lastTry_ < std::chrono::seconds(60)) return;
        if (!services_.p && !connect(now)) return;
        ComPtr<IEnumWbemClassObject> rows;
        BSTR wql = SysAllocString(L"WQL");
        BSTR query = SysAllocString(
            L"SELECT InstanceName, CurrentTemperature, CriticalTripPoint "
            L"FROM MSAcpi_ThermalZoneTemperature");
        const HRESULT hr = services_->ExecQuery(
            wql, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, rows.out());
        SysFreeString(wql);
        SysFreeString(query);
        if (FAILED(hr)) {
            why_ = systemError("the query failed", static_cast<unsigned long>(hr));
            services_.reset();
            return;
        }
        for (;;) {
            ComPtr<IWbemClassObject> row;
            ULONG n = 0;
            if (rows->Next(500, 1, row.out(), &n) != WBEM_S_NO_ERROR || n == 0) break;
            VARIANT name;
            VariantInit(&name);
            std::string instance = "TZ" + std::to_string(zones_);
            if (SUCCEEDED(row->Get(L"InstanceName", 0, &name, nullptr, nullptr)) &&
                name.vt == VT_BSTR)
                instance = narrow(name.bstrVal);
            VariantClear(&name);
            Reading r = thermalReading(instance, longOf(row.p, L"CurrentTemperature"),
                                       longOf(row.p, L"CriticalTripPoint"), config_);
            ++zones_;
            if (!r.id.empty()) out.readings.push_back(std::move(r));
        }
        why_ = zones_ ? "" : "none found";
    }
    std::chrono::milliseconds deadline() const override { return std::chrono::milliseconds(1000); }
    std::string found() const override {
        return "thermal zones (WMI ROOT\\WMI MSAcpi_ThermalZoneTemperature): " +
               (zones_ ? std::to_string(zones_) + " found" : why_);
    }
    bool present() const override { return zones_ > 0; }

  private:
    bool connect(Clock::time_point now) {
        lastTry_ = now;
        // The pass's thread joins the multithreaded apartment once; a thread that already
        // has another apartment keeps it.
        const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        (void)init;
        ComPtr<IWbemLocator> locator;
        HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWbemLocator, reinterpret_cast<void**>(locator.out()));
        if (SUCCEEDED(hr)) {
            BSTR ns = SysAllocString(L"ROOT\\WMI");
            hr = locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                        services_.out());
            SysFreeString(ns);
        }
        if (SUCCEEDED(hr))
            CoSetProxyBlanket(services_.p, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                              RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                              EOAC_NONE);
        if (FAILED(hr)) {
            why_ = systemError("WMI is not available", static_cast<unsigned long>(hr));
            services_.reset();
            return false;
        }
        return true;
    }

    const Config& config_;
    ComPtr<IWbemServices> services_;
    std::optional<Clock::time_point> lastTry_;
    int zones_ = 0;
    std::string why_ = "not asked yet";
};

}  // namespace

std::unique_ptr<Source> makeThermalZoneSource(const SourceSetting& setting) {
    return std::make_unique<ThermalZoneSource>(setting.config);
}

}  // namespace ver2::monitor
