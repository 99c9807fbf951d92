// SPDX-License-Identifier: Apache-2.0
// What a monitor pass costs on a typical industrial board: one Super I/O chip with 5 fans, 12
// voltages and the CMOS cell, 6 temperatures (24 sensors), a drive temperature and a UPS. The
// chips are fake hwmon chips that libsensors reads as it reads real ones: the benchmark puts a
// tmpfs over /sys/class in a private mount namespace of its own (root only, as the tests do),
// so the figures are those of libsensors, the worker and the evaluation, without a driver's
// own cost behind each file (a real read is slower, so the shares measured here are upper
// bounds of the monitor's part). CPU time is the whole process's: the reads run in a worker.
//
// monitor/pass: one pass against reading each of its sensor files once (open, read, close).
// monitor/pass_with_textfile: the same pass with and without ver2.prom, written to the system's
// temporary directory (a disk) or /dev/shm (tmpfs, like /run/ver2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "bench/BenchFiles.h"
#include "bench/PairClock.h"
#include "monitor/Service.h"

namespace ver2::bench {
namespace {

namespace fs = std::filesystem;

// A tmpfs over /sys/class for the life of this object, in this process's own mount namespace.
class FakeClass {
  public:
    FakeClass() {
        if (geteuid() != 0) {
            error_ = "fake hwmon chips need root (a private mount namespace)";
            return;
        }
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("ver2-bench", "/sys/class", "tmpfs", 0, "size=4m,mode=0755") != 0) {
            error_ = std::string("no private mount namespace: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~FakeClass() {
        if (mounted_) umount2("/sys/class", MNT_DETACH);
    }
    const std::string& error() const { return error_; }

  private:
    std::string error_;
    bool mounted_ = false;
};

void put(const fs::path& file, const std::string& value) {
    fs::create_directories(file.parent_path());
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs((value + "\n").c_str(), f);
    std::fclose(f);
}

// A chip as the kernel lays it out: /sys/class/hwmon/hwmonN with a "device" link to a device
// whose "subsystem" names its bus.
fs::path chip(int n, const std::string& name, const std::string& bus, const std::string& device) {
    const fs::path dir = fs::path("/sys/class/hwmon") / ("hwmon" + std::to_string(n));
    put(dir / "name", name);
    const fs::path busDir = fs::path("/sys/class/.bus") / bus;
    const fs::path dev = fs::path("/sys/class/.devices") / device;
    fs::create_directories(busDir);
    fs::create_directories(dev);
    fs::create_directory_symlink(busDir, dev / "subsystem");
    fs::create_directory_symlink(dev, dir / "device");
    return dir;
}

// The typical board; returns the sensor files a pass reads.
std::vector<fs::path> typicalBoard(const Scratch& sysfs) {
    std::vector<fs::path> files;
    const fs::path c = chip(2, "nct6798", "platform", "nct6775.656");
    const auto sensor = [&](const std::string& file, const std::string& v) {
        put(c / file, v);
        if (file.find("_label") == std::string::npos) files.push_back(c / file);
    };
    for (int i = 1; i <= 5; ++i) {
        const std::string fan = "fan" + std::to_string(i);
        sensor(fan + "_input", std::to_string(1100 + 37 * i));
        sensor(fan + "_min", "300");
        sensor(fan + "_alarm", "0");
    }
    for (int i = 0; i <= 12; ++i) {
        const std::string in = "in" + std::to_string(i);
        const bool vbat = i == 12;
        sensor(in + "_input", vbat ? "3040" : std::to_string(1000 + 100 * i));
        sensor(in + "_min", vbat ? "2700" : std::to_string(900 + 100 * i));
        sensor(in + "_max", vbat ? "3500" : std::to_string(1100 + 100 * i));
        sensor(in + "_alarm", "0");
        if (vbat) sensor(in + "_label", "VBAT");
    }
    for (int i = 1; i <= 6; ++i) {
        const std::string temp = "temp" + std::to_string(i);
        sensor(temp + "_input", std::to_string(38000 + 1000 * i));
        sensor(temp + "_max", "80000");
        sensor(temp + "_crit", "95000");
    }
    const fs::path disk = chip(3, "drivetemp", "scsi", "0:0:0:0");
    put(disk / "temp1_input", "36000");
    files.push_back(disk / "temp1_input");
    for (const auto& [file, v] : {std::pair{"type", "UPS"},
                                  {"present", "1"},
                                  {"status", "Charging"},
                                  {"capacity", "100"}}) {
        sysfs.write(std::string("class/power_supply/ups0/") + file, std::string(v) + "\n");
        files.push_back(sysfs.path() / "class/power_supply/ups0" / file);
    }
    return files;
}

// The reference: each file the pass reads, read once.
void readEach(const std::vector<fs::path>& files) {
    char buf[64];
    for (const fs::path& f : files) {
        const int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(read(fd, buf, sizeof buf));
        close(fd);
    }
}

// A service over the board as shipped (no upsd found here: looked for every 30 s); the first
// pass has written the file, so the passes timed find it unchanged, as almost always.
std::unique_ptr<monitor::Service> service(const Scratch& sysfs, const fs::path& out,
                                          const fs::path& textDir, std::ostream& log) {
    monitor::Options o;
    o.sysfs = sysfs.path().string(), o.outDir = out, o.textfileDir = textDir;
    monitor::Config config;
    config.refresh = 1200;
    config.sensorsConfig = sysfs.write("sensors.conf", "").string();
    return std::make_unique<monitor::Service>(o, config, log, log);
}

bool sawTheBoard(const fs::path& values, std::string& why) {
    std::ifstream in(values / monitor::kValuesFileName);
    std::stringstream text;
    text << in.rdbuf();
    why = text.str();
    return why.find("IPC_FANS=1") != std::string::npos &&
           why.find("IPC_VOLTAGE=1") != std::string::npos &&
           why.find("IPC_CMOS_BAT=1") != std::string::npos &&
           why.find("IPC_HARDDISK=1") != std::string::npos &&
           why.find("IPC_TEMP=1") != std::string::npos;
}

void Pass(benchmark::State& state) {
    FakeClass fake;
    if (!fake.error().empty()) return state.SkipWithError(fake.error().c_str());
    Scratch sysfs, values;
    const auto files = typicalBoard(sysfs);
    std::ostringstream log;
    auto subject = service(sysfs, values.path(), {}, log);
    const auto now = monitor::Service::Clock::now();
    subject->pass(now);
    if (std::string why; !sawTheBoard(values.path(), why))
        return state.SkipWithError(("the pass did not read the board: " + why).c_str());
    PairClock clock(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        clock.both(
            4, [&] { benchmark::DoNotOptimize(subject->pass(now)); }, 4, [&] { readEach(files); });
    clock.report(state);
    state.counters["files"] = static_cast<double>(files.size());
}

void PassWithTextfile(benchmark::State& state) {
    FakeClass fake;
    if (!fake.error().empty()) return state.SkipWithError(fake.error().c_str());
    Scratch sysfs, values, referenceValues, shm;
    typicalBoard(sysfs);
    const fs::path textDir = state.range(0) ? "/dev/shm" : values.path();
    std::ostringstream log;
    // Two services on one board; each directory has one writer (it is locked).
    auto subject = service(sysfs, values.path(), textDir, log);
    auto reference = service(sysfs, referenceValues.path(), {}, log);
    const auto now = monitor::Service::Clock::now();
    subject->pass(now), reference->pass(now);
    if (!fs::exists(textDir / monitor::kMetricsFileName))
        return state.SkipWithError(("no ver2.prom written: " + log.str()).c_str());
    if (std::string why; !sawTheBoard(values.path(), why))
        return state.SkipWithError(("the pass did not read the board: " + why).c_str());
    PairClock clock(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        clock.both(
            4, [&] { benchmark::DoNotOptimize(subject->pass(now)); }, 4,
            [&] { benchmark::DoNotOptimize(reference->pass(now)); });
    clock.report(state);
    fs::remove(textDir / monitor::kMetricsFileName);
}

}  // namespace

BENCHMARK(Pass)->Name("monitor/pass")->Unit(benchmark::kMicrosecond);
BENCHMARK(PassWithTextfile)
    ->Name("monitor/pass_with_textfile")
    ->ArgName("tmpfs")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
