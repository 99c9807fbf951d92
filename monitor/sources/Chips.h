// SPDX-License-Identifier: Apache-2.0
#pragma once
// The hwmon chips (fans, voltages, temperatures) through libsensors, so that the
// labels, `compute` corrections, `ignore` lines and `set` limits of /etc/sensors3.conf and
// /etc/sensors.d/ (or of the file given with `--sensors-config`) apply as they do for the
// `sensors` program. Chips are named as libsensors names them ("nct6798-isa-0290"). The chip
// list is read again whenever /sys/class/hwmon changes, so chips that appear late or come back
// after a driver reload are picked up; a chip seen before and now gone gives a notice.
// libsensors keeps one global state: only one ChipSource may exist at a time.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "monitor/sources/BoundedReads.h"
#include "monitor/sources/Source.h"

namespace ver2::monitor {

class ChipSource : public Source {
  public:
    explicit ChipSource(const Config& config);
    ~ChipSource() override;
    ChipSource(const ChipSource&) = delete;
    ChipSource& operator=(const ChipSource&) = delete;

    void collect(Snapshot& out, Clock::time_point now = {}) override;
    std::chrono::milliseconds deadline() const override;
    std::string found() const override;
    bool present() const override { return !found_.empty(); }
    // Problems met since the last call (sensors configuration errors as FILE:LINE), once each.
    std::vector<std::string> takeErrors() override;
    // The [sensor] sections and the sensors configuration are taken anew at the next pass.
    void reconfigure() override;
    // Names of the chips found in the last pass.
    const std::vector<std::string>& names() const { return found_; }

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
    std::vector<std::string> unlimited_;  // voltages of the last pass that have no limit
    std::set<std::string> reported_;      // problems reported already, said once
    BoundedReads<double> reads_;
    bool reinit_ = false;  // a reload asks for libsensors to start again
};

std::unique_ptr<Source> makeChipSource(const SourceSetting& setting);

}  // namespace ver2::monitor
