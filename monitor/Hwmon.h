// SPDX-License-Identifier: Apache-2.0
#pragma once
// Readings of the machine's own sensors.
//
// ChipSource: the hwmon chips (fans, voltages, temperatures) through libsensors, so that the
// labels, `compute` corrections, `ignore` lines and `set` limits of /etc/sensors3.conf and
// /etc/sensors.d/ (or of the file given with `--sensors-config`) apply as they do for the
// `sensors` program. Chips are named as libsensors names them ("nct6798-isa-0290"). The chip
// list is read again whenever /sys/class/hwmon changes, so chips that appear late or come back
// after a driver reload are picked up; a chip seen before and now gone gives a notice.
// libsensors keeps one global state: only one ChipSource may exist at a time.
//
// SysfsSource: the power_supply class (UPS and batteries), which libsensors does not cover.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "monitor/Config.h"
#include "monitor/Reading.h"

namespace ver2::monitor {

class ChipSource {
  public:
    explicit ChipSource(const Config& config);
    ~ChipSource();
    ChipSource(const ChipSource&) = delete;
    ChipSource& operator=(const ChipSource&) = delete;

    void collect(Snapshot& out);
    // Problems met since the last call (sensors configuration errors as FILE:LINE), once each.
    std::vector<std::string> takeErrors();
    // Names of the chips found in the last pass.
    const std::vector<std::string>& found() const { return found_; }

  private:
    struct Chips;  // the libsensors side
    bool rescanNeeded();
    void init();

    const Config& config_;
    std::unique_ptr<Chips> chips_;
    std::string listing_;                       // /sys/class/hwmon as of the last init
    std::map<std::string, std::string> known_;  // chip id -> prefix, present or reported gone
    std::map<std::string, std::set<int>> fed_;  // chip id -> items it gave readings for
    std::set<std::string> spinning_;            // fans seen turning
    std::vector<std::string> errors_, found_;
    std::set<std::string> reported_;  // problems reported already, said once
};

class SysfsSource {
  public:
    SysfsSource(std::string root, const Config& config) : root_(std::move(root)), config_(config) {}
    void collect(Snapshot& out);
    // Names of the supplies found in the last pass.
    const std::vector<std::string>& found() const { return found_; }

  private:
    void powerSupply(const std::string& entry, Snapshot& out, std::set<std::string>& present);

    std::string root_;
    const Config& config_;
    std::set<std::string> seen_;  // "what (where)" of every source found so far
    std::vector<std::string> found_;
};

// A sysfs attribute's first line, read without blocking: anything but a regular file (a FIFO,
// a device) gives nothing, as does a file that cannot be read.
std::optional<std::string> readAttribute(const std::string& path);

// Whether a value is a possible physical reading of its unit; NaN, infinities and values such
// as 2^63 volts are not.
bool plausible(double value, Unit unit);

}  // namespace ver2::monitor
