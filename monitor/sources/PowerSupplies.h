// SPDX-License-Identifier: Apache-2.0
#pragma once
// The power_supply class of sysfs (a UPS or a battery that powers the machine), which
// libsensors does not cover.
#include <set>
#include <string>
#include <vector>

#include "monitor/sources/Source.h"

namespace ver2::monitor {

class PowerSupplySource : public Source {
  public:
    PowerSupplySource(std::string root, const Config& config)
        : root_(std::move(root)), config_(config) {}
    void collect(Snapshot& out, Clock::time_point now = {}) override;
    std::chrono::milliseconds deadline() const override;
    std::string found() const override;
    bool present() const override { return !found_.empty(); }
    // Names of the supplies found in the last pass.
    const std::vector<std::string>& names() const { return found_; }

  private:
    void powerSupply(const std::string& entry, Snapshot& out, std::set<std::string>& present);

    std::string root_;
    const Config& config_;
    std::set<std::string> seen_;  // "what (where)" of every source found so far
    std::vector<std::string> found_;
};

std::unique_ptr<Source> makePowerSupplySource(const SourceSetting& setting);

}  // namespace ver2::monitor
