// SPDX-License-Identifier: Apache-2.0
#pragma once
// A UPS on USB, or a battery, as Windows reports it: the system's power status (AC line,
// charge, on battery) from GetSystemPowerStatus. Its sensor sections are
// "[sensor power_status/battery]".
#include <memory>

#include "monitor/sources/Source.h"

namespace ver2::monitor {

struct PowerState {
    int acLine = 255;       // 0 off line, 1 on line, 255 unknown
    int batteryFlag = 255;  // bits: 1 high, 2 low, 4 critical, 8 charging, 128 no battery
    int percent = 255;      // 0-100, 255 unknown
};

// The reading of one power state: nothing when the system has no battery; a UPS off line is
// "on battery" (a warning, the charge limits may make it worse).
std::optional<Reading> powerReading(const PowerState& state, const Config& config);

std::unique_ptr<Source> makePowerStatusSource(const SourceSetting& setting);

}  // namespace ver2::monitor
