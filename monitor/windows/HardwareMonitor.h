// SPDX-License-Identifier: Apache-2.0
#pragma once
// The sensors of a hardware monitor that publishes them in WMI, where a plant runs one:
// LibreHardwareMonitor (namespace ROOT\LibreHardwareMonitor) or OpenHardwareMonitor
// (ROOT\OpenHardwareMonitor), class Sensor. Its fans, voltages and temperatures (of the
// board's chip, the processor, the drives) become the fans, voltage, CMOS battery, hard disk
// and temperature items, with the limits of the configuration: the monitor publishes readings,
// not limits (its Min and Max are the lowest and highest values seen).
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "monitor/sources/Source.h"

namespace ver2::monitor {

// One row of the class Sensor.
struct HardwareSensor {
    std::string identifier;  // "/lpc/nct6798d/fan/1"
    std::string parent;      // "/lpc/nct6798d"
    std::string name;        // "Fan #2"
    std::string type;        // "Fan", "Voltage", "Temperature", ...
    std::optional<double> value;
};

// The reading of one sensor; nothing for a sensor of another type, an ignored one, and a fan at
// 0 rpm that has not turned (in `spinning`) and has no minimum (an empty fan header). Chip and
// sensor of the configuration's "[sensor CHIP/SENSOR]": CHIP is the parent's path with '-' for
// '/' ("lpc-nct6798d", "hdd-0"), SENSOR the identifier's last two parts joined ("fan1"), or
// the sensor's name. A fan that turned and stops is a failure ("stopped").
std::optional<Reading> hardwareReading(const HardwareSensor& sensor, const Config& config,
                                       std::set<std::string>& spinning);

std::unique_ptr<Source> makeHardwareMonitorSource(const SourceSetting& setting);

}  // namespace ver2::monitor
