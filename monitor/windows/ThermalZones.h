// SPDX-License-Identifier: Apache-2.0
#pragma once
// The ACPI thermal zones the system publishes in WMI (namespace ROOT\WMI, class
// MSAcpi_ThermalZoneTemperature): each zone's temperature, and its critical trip point as the
// failure limit. Sensor sections: "[sensor acpi_thermal/ZONE]" (ZONE as in "TZ00").
#include <memory>

#include "monitor/sources/Source.h"

namespace ver2::monitor {

// One zone's reading from WMI's tenths of a kelvin; the instance name
// "ACPI\ThermalZone\TZ00_0" gives the zone "TZ00". A critical trip point of 0 is not set.
Reading thermalReading(const std::string& instance, long tenthsKelvin, long criticalTenthsKelvin,
                       const Config& config);

std::unique_ptr<Source> makeThermalZoneSource(const SourceSetting& setting);

}  // namespace ver2::monitor
