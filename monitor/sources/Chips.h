// SPDX-License-Identifier: Apache-2.0
#pragma once
// The hwmon chips (fans, voltages, temperatures) through libsensors, so that the
// labels, `compute` corrections, `ignore` lines and `set` limits of /etc/sensors3.conf and
// /etc/sensors.d/ (or of the file given with `--sensors-config`) apply as they do for the
// `sensors` program. Chips are named as libsensors names them ("nct6798-isa-0290"). The chip
// list is read again whenever /sys/class/hwmon changes, so chips that appear late or come back
// after a driver reload are picked up; a chip seen before and now gone gives a notice.
// libsensors reads the chip list (in a thread of its own, as a chip's name file may hang); the
// sensor and label files are read by path in the bounded worker, so that a hung read holds
// nothing of libsensors' one global state. Only one ChipSource may exist at a time.
#include <map>
#include <memory>
#include <optional>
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
    bool present() const override;
    // Problems met since the last call (sensors configuration errors as FILE:LINE), once each.
    std::vector<std::string> takeErrors() override;
    // The [sensor] sections and the sensors configuration are taken anew at the next pass.
    void reconfigure() override;
    // Names of the chips found in the last pass.
    const std::vector<std::string>& names() const { return found_; }

    // The chips as one reading of the chip list found them (libsensors' side, kept apart
    // from it), a reading under way, and a [sensor] section with the chips it matches.
    struct Model;
    struct Build;
    struct Rule;
    // One sensor file's value as a pass read it.
    struct ValueRead {
        std::optional<double> value;
        bool late = false;  // no answer within the pass's deadline
    };
    using Values = std::vector<ValueRead>;  // by the subfeature's index in the model

  private:
    struct Fed {
        std::map<std::string, std::string> present;  // chip id -> prefix
        std::map<std::string, std::set<int>> items;  // chip id -> items it gave readings for
        std::set<int> now;                           // items fed by any chip in this pass
    };
    // The phases of a pass: the chip list read again when it changed or a reload asks for
    // it, the [sensor] sections matched, one batch of reads, the readings, vanished chips.
    bool rescanNeeded();
    void rescan(Clock::time_point due);
    void matchRules();
    void makePlan(bool withLimits);
    Values readBatch(Clock::time_point due);
    void readings(Snapshot& out, const Values& values, Fed& fed);
    template <class Feature>
    std::optional<Reading> reading(std::size_t chip, const Feature& f, const std::string& label,
                                   const std::string& id, const std::string& suffix,
                                   const Values& values);
    void vanishedChips(Snapshot& out, Fed& fed);
    void report(const std::string& problem);
    const SensorRule* ruleFor(std::size_t chip, const std::string& sensor,
                              const std::string& label) const;
    template <class Feature>
    bool ignored(std::size_t chip, const Feature& f, const std::string& label) const;

    const Config& config_;
    std::shared_ptr<Model> model_;
    std::shared_ptr<Build> build_;
    std::vector<Rule> rules_;
    std::string listing_;  // /sys/class/hwmon as of the last reading
    Values limits_;        // the chips' limits as last read
    // The batch of reads as last planned (made again when the chips, the labels known, the
    // sections or whether the limits are due change), and what each job reads.
    struct Plan;
    std::shared_ptr<Plan> plan_;
    std::optional<Clock::time_point> limitsRead_;
    std::map<std::string, std::string> known_;  // chip id -> prefix, present or reported gone
    std::map<std::string, std::set<int>> fed_;  // chip id -> items it gave readings for
    std::set<std::string> spinning_;            // fans seen turning
    std::vector<std::string> errors_, found_;
    std::vector<std::string> unlimited_;  // voltages of the last pass that have no limit
    std::set<std::string> reported_;      // problems reported already, said once
    BoundedReads<std::string> reads_;
    bool reinit_ = false;     // a reload asks for libsensors to start again
    bool rulesDirty_ = true;  // the [sensor] sections are to be matched again
    bool planDirty_ = true;
};

std::unique_ptr<Source> makeChipSource(const SourceSetting& setting);

}  // namespace ver2::monitor
