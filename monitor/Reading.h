// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the sources hand to the evaluator: one reading per sensor, plus free-standing notices.
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ValuesFile.h"

namespace ver2::monitor {

// The six items of the values file that the service fills, in the file's order.
enum class Item { Fans, Voltage, CmosBattery, HardDisk, Temperature, Ups };
inline constexpr int kItemCount = 6;
inline constexpr std::array<const char*, kItemCount> kItemKeys = values::kStatusKeys;

// Status codes of the values file.
inline constexpr int kOk = 1, kWarning = 2, kFailure = 3;
// Symbol digits of the message pictures.
inline constexpr int kSymWarning = 1, kSymError = 2, kSymInfo = 3, kSymMaintenance = 4;

enum class Unit { Rpm, Volt, Celsius, Percent, None };

// Thresholds of one sensor; an absent one is not checked.
struct Limits {
    std::optional<double> warnBelow, failBelow, warnAbove, failAbove, hysteresis;
    bool operator==(const Limits&) const = default;
};

struct Reading {
    Item item = Item::Fans;
    std::string id;    // stable across boots: chip name, device path and sensor
    std::string name;  // what the operator reads: "Fan 2", "CPU temperature"
    Unit unit = Unit::None;
    std::optional<double> value;  // absent: the source gives a verdict only (flag)
    Limits limits;
    int flagLevel = kOk;         // verdict of the chip's alarm/fault files or of a tool
    std::string flagText;        // why: "sensor fault", "SMART health check failed"
    bool charge = false;         // the value is the UPS state of charge
    bool unreadable = false;     // the sensor exists but gave no usable value this pass
    std::string unreadableText;  // why, when more can be said than "could not be read"
    bool operator==(const Reading&) const = default;
};

// A message that belongs to no item's status: a vanished chip, a maintenance request.
struct Notice {
    int symbol = kSymInfo;
    std::string key;  // identifies the notice from pass to pass, for its age
    std::string text;
    bool operator==(const Notice&) const = default;
};

struct Snapshot {
    std::vector<Reading> readings;
    std::vector<Notice> notices;
    bool operator==(const Snapshot&) const = default;
};

// Whether a value is a possible physical reading of its unit; NaN, infinities and values such
// as 2^63 volts are not.
inline bool plausible(double v, Unit unit) {
    if (!std::isfinite(v)) return false;
    switch (unit) {
        case Unit::Rpm:
            return v >= 0 && v <= 100000;
        case Unit::Volt:
            return std::fabs(v) <= 1000;
        case Unit::Celsius:
            return v >= -273.15 && v <= 2000;
        case Unit::Percent:
            return v >= 0 && v <= 100;
        case Unit::None:
            break;
    }
    return true;
}

// A fan's reading judged by whether it turned before (`spinning`, by id, kept by the source):
// a fan that turned and stops has failed, minimum or not; false for one at 0 rpm that never
// turned, has no minimum and no flag (an empty fan header: no reading).
inline bool judgeFan(Reading& r, std::set<std::string>& spinning) {
    if (r.item != Item::Fans || !r.value) return true;
    if (*r.value > 0) {
        spinning.insert(r.id);
    } else if (spinning.count(r.id)) {
        if (r.flagLevel < kFailure) r.flagLevel = kFailure, r.flagText = "stopped";
    } else if (r.flagLevel == kOk && !(r.limits.failBelow > 0.0) && !(r.limits.warnBelow > 0.0)) {
        return false;
    }
    return true;
}

}  // namespace ver2::monitor
