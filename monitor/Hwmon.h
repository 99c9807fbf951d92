#pragma once
// Readings from the kernel's sysfs: hwmon chips (fans, voltages, temperatures) and the
// power_supply class (UPS and batteries). Every pass scans again, so chips that appear late or
// come back after a driver reload are picked up; a chip seen before and now gone gives a notice.
#include <set>
#include <string>

#include "monitor/Config.h"
#include "monitor/Reading.h"

namespace ver2::monitor {

class SysfsSource {
  public:
    SysfsSource(std::string root, const Config& config) : root_(std::move(root)), config_(config) {}
    void collect(Snapshot& out);

  private:
    void hwmonChip(const std::string& entry, Snapshot& out, std::set<std::string>& present);
    void powerSupply(const std::string& entry, Snapshot& out, std::set<std::string>& present);

    std::string root_;
    const Config& config_;
    std::set<std::string> seen_;  // "what (where)" of every source found so far
};

}  // namespace ver2::monitor
