#pragma once
// A sysfs tree in a temporary directory, laid out as the kernel does: the hwmon class entry is
// a link to the chip's directory below devices/, whose "device" link names the parent device.
#include <filesystem>
#include <map>
#include <string>

#include "monitor/Config.h"
#include "monitor/Evaluator.h"
#include "monitor/Hwmon.h"
#include "tests/TestFiles.h"

namespace ver2::monitor::test {

using Files = std::map<std::string, std::string>;

class FakeSysfs {
  public:
    // Adds hwmon<n> for chip `name` on device `device` (below devices/), with the given files
    // ("fan1_input" -> "1200").
    std::filesystem::path chip(int n, const std::string& name, const std::string& device,
                               const Files& files) {
        const std::string hw = "hwmon" + std::to_string(n);
        const auto dir = dir_.path() / "devices" / device / "hwmon" / hw;
        dir_.write("devices/" + device + "/uevent", "");
        dir_.write("devices/" + device + "/hwmon/" + hw + "/name", name + "\n");
        for (const auto& [file, value] : files) set(dir / file, value);
        std::filesystem::create_directory_symlink(dir_.path() / "devices" / device, dir / "device");
        std::filesystem::create_directories(dir_.path() / "class/hwmon");
        std::filesystem::create_directory_symlink(dir, dir_.path() / "class/hwmon" / hw);
        return dir;
    }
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

// Scans and evaluates like one pass of the service; keeps state between calls for hysteresis.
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
    SysfsSource source_;
    Evaluator evaluator_;
};

}  // namespace ver2::monitor::test
