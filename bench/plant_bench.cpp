// SPDX-License-Identifier: Apache-2.0
// The monitoring service on the operator's PC, measured from outside: the time from a sensor
// crossing its limit to the panel showing the item red, with a host that refreshes every
// second (its CPU share and memory are measured on a fake board: monitor/process). The real
// ver2-monitor reads the machine's hwmon chips through libsensors (whatever this machine has)
// and its power supplies from a sysfs tree made here: a UPS whose charge is the sensor that
// crosses its limit (below 20 % is a failure).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/PanelRig.h"
#include "bench/Processes.h"
#include "bench/Settings.h"

namespace ver2::bench {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int32_t kRed = 0x0000FF;  // the field of a failed item
constexpr int kUps = 7;             // the UPS accumulator's item

// The power supplies of the sysfs tree: one UPS, on line, charged.
struct Sensors {
    Sensors() {
        dir.write("class/power_supply/ups0/type", "UPS\n");
        dir.write("class/power_supply/ups0/status", "Online\n");
        charge = dir.write("class/power_supply/ups0/capacity", "90\n");
    }
    void setCharge(int percent) const { std::ofstream(charge) << percent << "\n"; }
    Scratch dir;
    fs::path charge;
};

// The monitor at its default interval, writing into `out`.
std::unique_ptr<Child> startMonitor(const Sensors& sensors, const fs::path& out) {
    std::map<std::string, std::string> env;
    return std::make_unique<Child>(
        std::vector<std::string>{VER2_BIN_DIR "/ver2-monitor", "--out", out.string(), "--sysfs",
                                 sensors.dir.path().string()},
        env);
}

// Per crossing: the monitor starts on a charged UPS, the host refreshes every second (at its own
// phase) until the UPS shows healthy; at a random moment the charge drops below its failure
// limit, and the time until the refresh that shows the UPS red is taken.
void AlarmLatency(benchmark::State& state) {
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> phase(0, 999);
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int trial = 0; trial < settings().alarms; ++trial) {
            Sensors sensors;
            Scratch values;
            useInstallation(values);
            PanelRig rig(RigOptions{writeInstallation(values), values.path()});
            const auto monitor = startMonitor(sensors, values.path());
            auto nextRefresh = SteadyClock::now();
            std::optional<SteadyClock::time_point> crossed;
            bool healthy = false;
            const auto deadline = SteadyClock::now() + 30s;
            for (;;) {
                if (SteadyClock::now() > deadline) {
                    state.SkipWithError("the panel did not show the UPS red within 30 s");
                    return;
                }
                std::this_thread::sleep_until(nextRefresh);
                rig.refresh();
                nextRefresh += 1s;
                const bool red = rig.backend.toolkit.pictureBox(kUps)->backColor == kRed;
                if (crossed && red) {
                    latencies.push_back(
                        std::chrono::duration<double, std::nano>(SteadyClock::now() - *crossed)
                            .count());
                    break;
                }
                if (!crossed && !healthy && rig.panel->fields().DiagStatus[kUps] == 1) {
                    healthy = true;
                    // The crossing falls anywhere in the second before the next refresh.
                    std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
                    sensors.setCharge(10);
                    crossed = SteadyClock::now();
                }
            }
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["worst_ns"] = latencies.back();
    state.counters["median_ns"] = latencies[latencies.size() / 2];
    state.counters["best_ns"] = latencies.front();
    state.counters["crossings"] = static_cast<double>(latencies.size());
}

}  // namespace

BENCHMARK(AlarmLatency)->Name("plant/alarm")->Iterations(1)->Repetitions(1)->UseRealTime();

}  // namespace ver2::bench
