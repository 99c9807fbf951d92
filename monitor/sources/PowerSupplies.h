// SPDX-License-Identifier: Apache-2.0
#pragma once
// The power_supply class of sysfs (a UPS or a battery that powers the machine), which
// libsensors does not cover.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "monitor/sources/BoundedReads.h"
#include "monitor/sources/Source.h"

namespace ver2::monitor {

// What one supply's files say, read in the worker.
struct SupplyFiles {
    std::string type, scope;
    bool absent = false;  // "present" is 0
    std::optional<std::string> status;
    std::optional<double> capacity;
    bool hasCapacity = false;
};

class PowerSupplySource : public Source {
  public:
    PowerSupplySource(std::string root, const Config& config);
    void collect(Snapshot& out, Clock::time_point now = {}) override;
    std::chrono::milliseconds deadline() const override;
    std::string found() const override;
    bool present() const override { return !found_.empty(); }
    // Names of the supplies found in the last pass.
    const std::vector<std::string>& names() const { return found_; }

  private:
    void supply(const std::string& entry, const BoundedReads<SupplyFiles>::Result& read,
                Snapshot& out, std::set<std::string>& present);

    std::string root_;
    const Config& config_;
    std::set<std::string> seen_;  // "what (where)" of every source found so far
    std::vector<std::string> found_;
    BoundedReads<SupplyFiles> reads_;
};

std::unique_ptr<Source> makePowerSupplySource(const SourceSetting& setting);

}  // namespace ver2::monitor
