// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/ThermalZones.h"

#include <cmath>

#include "monitor/windows/Wmi.h"

namespace ver2::monitor {

// Turns the thermal zone rows of WMI into temperature readings. Each collect asks WMI again and
// passes every row through thermalReading, which cuts the zone's name out of the instance name,
// finds its sensor rule, converts the units and merges the limits. A zone the rule ignores comes
// back with an empty id, and by that collect knows to drop it. Ignored zones still count in
// zones_, which found and present report.
Reading thermalReading(const std::string& instance, long tenthsKelvin, long criticalTenthsKelvin,
                       const Config& config) {
    std::string zone = instance.substr(instance.find_last_of('\\') + 1);
    if (const auto u = zone.rfind('_'); u != std::string::npos && u > 0) zone.resize(u);
    const SensorRule* rule = config.ruleFor("acpi_thermal", "acpi_thermal", zone, "");
    Reading r;
    r.item = Item::Temperature, r.unit = Unit::Celsius;
    r.id = "acpi_thermal/" + zone;
    r.name = rule && rule->label ? *rule->label : "Thermal zone " + zone;
    // 2731.5 is 0 °C in tenths of a kelvin. 3010 gives 278.5, rounded to 279, so 27.9 °C.
    const double celsius = std::round(tenthsKelvin - 2731.5) / 10.0;
    if (tenthsKelvin > 0 && celsius > -273.15 && celsius < 2000)
        r.value = celsius;
    else
        r.unreadable = true;
    Limits zoneLimits;
    // A trip point at or below freezing counts as not set. 3732 gives 1000.5, rounded to 1001, so
    // a limit of 100.1 °C.
    if (criticalTenthsKelvin > 2731)
        zoneLimits.failAbove = std::round(criticalTenthsKelvin - 2731.5) / 10.0;
    r.limits = mergedLimits(rule, zoneLimits, config.defaults[int(Item::Temperature)]);
    if (rule && rule->ignore) r.unreadable = false, r.value.reset(), r.id.clear();
    return r;
}

namespace {

class ThermalZoneSource : public Source {
  public:
    explicit ThermalZoneSource(const Config& config) : config_(config) {}
    void collect(Snapshot& out, Clock::time_point now) override {
        zones_ = 0;
        wmi_.query(
            L"SELECT InstanceName, CurrentTemperature, CriticalTripPoint "
            L"FROM MSAcpi_ThermalZoneTemperature",
            now, [&](IWbemClassObject* row) {
                // A row without a name is called after its position, "TZ0" for the first, so its
                // id still differs from those of other unnamed rows.
                const std::string instance =
                    textOf(row, L"InstanceName").value_or("TZ" + std::to_string(zones_));
                Reading r = thermalReading(instance, longOf(row, L"CurrentTemperature"),
                                           longOf(row, L"CriticalTripPoint"), config_);
                ++zones_;
                if (!r.id.empty()) out.readings.push_back(std::move(r));
            });
    }
    std::chrono::milliseconds deadline() const override { return std::chrono::milliseconds(1000); }
    std::string found() const override {
        return "thermal zones (WMI ROOT\\WMI MSAcpi_ThermalZoneTemperature): " +
               (zones_               ? std::to_string(zones_) + " found"
                : wmi_.why().empty() ? "none found"
                                     : wmi_.why());
    }
    bool present() const override { return zones_ > 0; }

  private:
    const Config& config_;
    WmiNamespace wmi_{L"ROOT\\WMI"};
    int zones_ = 0;
};

}  // namespace

std::unique_ptr<Source> makeThermalZoneSource(const SourceSetting& setting) {
    return std::make_unique<ThermalZoneSource>(setting.config);
}

}  // namespace ver2::monitor
