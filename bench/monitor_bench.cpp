// SPDX-License-Identifier: Apache-2.0
// What ver2.prom costs a monitor pass: the same pass with and without the text file, side by
// side. The sensors are a sysfs tree of a typical industrial board in a scratch directory (one
// Super I/O chip with 5 fans, 12 voltages and the CMOS cell, 6 temperatures, a drive
// temperature, a UPS); a real sysfs read goes through the driver and costs more, so the share
// measured here is an upper bound. The text file goes to the system's temporary directory
// (a disk, like /var/lib/prometheus/node-exporter) or to /dev/shm (tmpfs, like /run/ver2).
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench/BenchFiles.h"
#include "bench/PairClock.h"
#include "monitor/Service.h"

namespace ver2::bench {
namespace {

void typicalBoard(const Scratch& root) {
    const std::string chip = "devices/platform/nct6775.656/hwmon/hwmon2/";
    const auto put = [&](const std::string& file, const std::string& v) {
        root.write(chip + file, v + "\n");
    };
    put("name", "nct6798");
    for (int i = 1; i <= 5; ++i) {
        put("fan" + std::to_string(i) + "_input", std::to_string(1100 + 37 * i));
        put("fan" + std::to_string(i) + "_min", "300");
        put("fan" + std::to_string(i) + "_alarm", "0");
    }
    for (int i = 0; i <= 12; ++i) {
        const std::string in = "in" + std::to_string(i);
        const bool vbat = i == 12;
        put(in + "_input", vbat ? "3040" : std::to_string(1000 + 100 * i));
        put(in + "_min", vbat ? "2700" : std::to_string(900 + 100 * i));
        put(in + "_max", vbat ? "3500" : std::to_string(1100 + 100 * i));
        put(in + "_alarm", "0");
        if (vbat) put(in + "_label", "VBAT");
    }
    for (int i = 1; i <= 6; ++i) {
        put("temp" + std::to_string(i) + "_input", std::to_string(38000 + 1000 * i));
        put("temp" + std::to_string(i) + "_max", "80000");
        put("temp" + std::to_string(i) + "_crit", "95000");
    }
    root.write("devices/platform/nct6775.656/uevent", "");
    const std::string disk = "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/";
    root.write(disk + "hwmon/hwmon3/name", "drivetemp\n");
    root.write(disk + "hwmon/hwmon3/temp1_input", "36000\n");
    root.write(disk + "uevent", "");
    namespace fs = std::filesystem;
    fs::create_directories(root.path() / "class/hwmon");
    fs::create_directory_symlink(root.path() / "devices/platform/nct6775.656",
                                 root.path() / chip / "device");
    fs::create_directory_symlink(root.path() / disk, root.path() / disk / "hwmon/hwmon3/device");
    fs::create_directory_symlink(root.path() / chip, root.path() / "class/hwmon/hwmon2");
    fs::create_directory_symlink(root.path() / disk / "hwmon/hwmon3",
                                 root.path() / "class/hwmon/hwmon3");
    for (const auto& [file, v] :
         {std::pair{"type", "UPS"}, {"present", "1"}, {"status", "Charging"}, {"capacity", "100"}})
        root.write(std::string("class/power_supply/ups0/") + file, std::string(v) + "\n");
}

void PassWithTextfile(benchmark::State& state) {
    Scratch sysfs, values, referenceValues, shm;
    typicalBoard(sysfs);
    const std::filesystem::path textDir = state.range(0) ? "/dev/shm" : values.path();
    monitor::Options withFile, without;
    without.sysfs = sysfs.path().string(), without.outDir = values.path();
    withFile = without;
    withFile.textfileDir = textDir;
    without.outDir = referenceValues.path();  // a directory has one writer (it is locked)
    std::ostringstream out, err;
    monitor::Config config;
    config.refresh = 1200;
    monitor::Service subject(withFile, config, out, err), reference(without, config, out, err);
    // One pass each writes the values file; the passes timed below find it unchanged, as a
    // running monitor does almost always.
    const auto now = monitor::Service::Clock::now();
    subject.pass(now), reference.pass(now);
    if (!std::filesystem::exists(textDir / monitor::kMetricsFileName) || !err.str().empty()) {
        state.SkipWithError(("no ver2.prom written: " + err.str()).c_str());
        return;
    }
    PairClock clock;
    for (auto _ : state)
        clock.both(
            4, [&] { benchmark::DoNotOptimize(subject.pass(now)); }, 4,
            [&] { benchmark::DoNotOptimize(reference.pass(now)); });
    clock.report(state);
    std::filesystem::remove(textDir / monitor::kMetricsFileName);
}

}  // namespace

BENCHMARK(PassWithTextfile)
    ->Name("monitor/pass_with_textfile")
    ->ArgName("tmpfs")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
