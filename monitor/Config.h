// SPDX-License-Identifier: Apache-2.0
#pragma once
// The service's settings: an INI file whose every entry has a default that suits common boards.
// A bad line is reported (file and line) and leaves that entry at its default. Comments are
// lines starting with ';' or '#', and " ;" after a value; a UTF-8 byte-order mark is skipped.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "monitor/Reading.h"

namespace ver2::monitor {

// Thresholds for one sensor, from a section "[sensor CHIP/SENSOR]". CHIP is a chip name, a
// name with its device path ("nct6798@platform/nct6775.656") or "*"; SENSOR is the sysfs name
// ("fan2", "in0", "temp1") or the sensor's label. Both are matched without regard to case.
struct SensorRule {
    std::string chip, sensor;
    Limits limits;
    std::optional<std::string> label;  // the name shown in messages
    bool ignore = false;
};

struct Config {
    // Seconds between passes. One: with a host refreshing every second a limit crossed shows
    // red within about 2 s, and a pass costs well under 0.05 % of a core at that rate
    // (docs/PERFORMANCE.md). SMART keeps its own slower pace (smartInterval).
    // At most `refresh` (and so at most 20 minutes).
    int interval = 1;
    int refresh = 300;  // rewrite an unchanged file at least this often
    std::string codepage = "WINDOWS-1252";
    std::string textfileDir;    // [prometheus] textfile_dir: where "ver2.prom" goes
    int toolTimeout = 5;        // seconds before smartctl is killed or upsd given up
    int smartInterval = 300;    // seconds between SMART queries
    std::string smartDir;       // files DISK.json of a SMART helper; empty: smartctl on PATH
    std::string nut;            // "ups@host[:port]"; empty: the first UPS of the local upsd
    std::string sensorsConfig;  // libsensors configuration; empty: the system's own
    std::vector<std::string> cmosLabels = {"vbat", "battery"};   // voltage labels: CMOS battery
    std::vector<std::string> diskChips = {"drivetemp", "nvme"};  // temperatures: hard disk
    std::vector<std::string> ignore;  // labels or sensor names left out everywhere
    std::array<Limits, kItemCount> defaults = defaultLimits();  // per item, below chip limits
    std::vector<SensorRule> sensors;
    std::vector<std::string> errors;  // one line per bad config line

    // The rule matching the sensor (by name or label) whose chip is the most specific:
    // name@device, then name, then "*"; null when none matches.
    const SensorRule* ruleFor(const std::string& chipName, const std::string& chipId,
                              const std::string& sensor, const std::string& label) const;
    bool ignored(const std::string& sensor, const std::string& label) const;

    static std::array<Limits, kItemCount> defaultLimits();
};

// How specific a [sensor] section's chip is: 3 a chip's full name ("nct6798-isa-0290"), 2 a
// pattern or a bare driver name ("nct6798-*", "*-isa-*", "nct6798"), 1 "*". Where several
// sections match one sensor, the most specific wins; among equals, the first in the file.
int chipSpecificity(const std::string& chip);

// Whether `text`, in any letter case, holds one of `words` (lower case), as the [labels] lists
// are matched against sensor labels and chip names.
bool containsAny(const std::string& text, const std::vector<std::string>& words);

// A value as shown in a message: at most a line's worth, control bytes as "?", the length
// of the whole when cut.
std::string echoed(const std::string& value);

// A sensor's limits, limit by limit: its [sensor] section over the chip's own over the item's
// defaults; `rule` may be null.
Limits mergedLimits(const SensorRule* rule, const Limits& chip, const Limits& item);

// Parses INI text; `file` names the source in error lines.
Config parseConfig(const std::string& text, const std::string& file);
// The largest configuration file read: 1 MiB, some thousand sensor sections.
inline constexpr std::size_t kMaxConfigBytes = 1024 * 1024;

// Reads a config file; an unreadable file (also one that is no regular file, or larger than
// kMaxConfigBytes) is one error line and all defaults.
Config loadConfig(const std::string& path);

}  // namespace ver2::monitor
