// SPDX-License-Identifier: Apache-2.0
#pragma once
// A sysfs tree in a temporary directory for the sources that read sysfs themselves (power
// supplies, disks); hwmon chips are read through libsensors, see FakeChips.h.
#include <filesystem>
#include <map>
#include <string>

#include "monitor/Config.h"
#include "monitor/Evaluator.h"
#include "monitor/sources/PowerSupplies.h"
#include "tests/TestFiles.h"

namespace ver2::monitor::test {

using Files = std::map<std::string, std::string>;

class FakeSysfs {
  public:
    void powerSupply(const std::string& name, const Files& files) {
        for (const auto& [file, value] : files)
            dir_.write("class/power_supply/" + name + "/" + file, value + "\n");
    }
    static void set(const std::filesystem::path& file, const std::string& value) {
        std::ofstream(file) << value << "\n";
    }
    std::string root() const { return dir_.str(); }
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    ver2::test::TempDir dir_;
};

// Scans the power supplies and evaluates like one pass of the service; keeps state between
// calls for hysteresis.
class Pass {
  public:
    explicit Pass(const FakeSysfs& fs, Config config = {})
        : config_(std::move(config)), source_(fs.root(), config_) {}
    ValuesContent operator()() {
        Snapshot s;
        source_.collect(s);
        return evaluator_.evaluate(s);
    }

  private:
    Config config_;
    PowerSupplySource source_;
    Evaluator evaluator_;
};

}  // namespace ver2::monitor::test
