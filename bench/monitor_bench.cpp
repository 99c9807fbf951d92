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
// monitor/process: the whole ver2-monitor process at its default interval (1 s) on the board,
// measured from outside (the CPU time of all its threads), side by side with a process that
// reads the files a pass needs once a second (inputs, alarms and the UPS: the limits are read
// once a minute) and with Prometheus's node exporter (hwmon collector only) scraped once a
// second, over --refreshes seconds.
// monitor/stop: how long SIGTERM takes to end the process while all 24 sensor files hang (a
// FIFO in place of each input file, which its open waits for), the worst of --launches starts.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "bench/BenchFiles.h"
#include "bench/PairClock.h"
#include "bench/Processes.h"
#include "bench/Settings.h"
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

// A process of its own that reads `files` once a second until it is ended.
pid_t startReader(const std::vector<fs::path>& files) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (auto next = std::chrono::steady_clock::now();; next += std::chrono::seconds(1)) {
        readEach(files);
        std::this_thread::sleep_until(next + std::chrono::seconds(1));
    }
}

// GET /metrics from 127.0.0.1:`port`; the body's size, 0 when there is no answer.
std::size_t scrape(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET, at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
        const std::string get = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, get.data(), get.size()) == static_cast<ssize_t>(get.size())) {
            char buf[65536];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) reply.append(buf, std::size_t(n));
        }
    }
    close(fd);
    return reply.find("node_hwmon_temp_celsius") == std::string::npos ? 0 : reply.size();
}

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET, at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
    close(fd);
    return ntohs(at.sin_port);
}

void WholeProcess(benchmark::State& state) {
    using namespace std::chrono_literals;
    FakeClass fake;
    if (!fake.error().empty()) return state.SkipWithError(fake.error().c_str());
    Scratch sysfs, values;
    std::vector<fs::path> needed;
    for (const fs::path& f : typicalBoard(sysfs)) {
        const std::string name = f.filename().string();
        const auto ends = [&](const std::string& tail) {
            return name.size() > tail.size() &&
                   name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (!ends("_min") && !ends("_max") && !ends("_crit")) needed.push_back(f);
    }
    const std::string conf = sysfs.write("sensors.conf", "").string();
    for (auto _ : state) {
        Child monitor({VER2_BIN_DIR "/ver2-monitor", "--out", values.path().string(), "--sysfs",
                       sysfs.path().string(), "--sensors-config", conf},
                      {{"PATH", "/nonexistent"}});  // no smartctl, no upsc: the sensors alone
        const int port = freePort();
        std::unique_ptr<Child> exporter;
        if (fs::exists("/usr/bin/prometheus-node-exporter"))
            exporter = std::make_unique<Child>(
                std::vector<std::string>{"/usr/bin/prometheus-node-exporter",
                                         "--collector.disable-defaults", "--collector.hwmon",
                                         "--web.listen-address=127.0.0.1:" + std::to_string(port)},
                std::map<std::string, std::string>{});
        const pid_t reader = startReader(needed);
        std::this_thread::sleep_for(1500ms);
        std::string why;
        if (!sawTheBoard(values.path(), why)) {
            kill(reader, SIGKILL), waitpid(reader, nullptr, 0);
            return state.SkipWithError(("ver2-monitor did not read the board: " + why).c_str());
        }
        const bool exporting = exporter && scrape(port) > 0;
        const int64_t m0 = monitor.cpuNs(), r0 = threadsCpuNs(reader),
                      e0 = exporting ? exporter->cpuNs() : 0;
        const auto t0 = SteadyClock::now();
        for (int i = 0; i < settings().refreshes; ++i) {
            if (exporting) scrape(port);
            std::this_thread::sleep_until(t0 + std::chrono::seconds(i + 1));
        }
        const int64_t m1 = monitor.cpuNs(), r1 = threadsCpuNs(reader),
                      e1 = exporting ? exporter->cpuNs() : 0;
        const double elapsed =
            std::chrono::duration<double, std::nano>(SteadyClock::now() - t0).count();
        kill(reader, SIGKILL), waitpid(reader, nullptr, 0);
        if (!monitor.running()) return state.SkipWithError("ver2-monitor ended early");
        const auto monitorNs = static_cast<double>(m1 - m0);
        state.counters["cpu_percent"] = 100.0 * monitorNs / elapsed;
        state.counters["monitor_ns"] = monitorNs;
        state.counters["reader_ns"] = static_cast<double>(r1 - r0);
        if (exporting) state.counters["exporter_ns"] = static_cast<double>(e1 - e0);
        state.counters["resident_kib"] = static_cast<double>(monitor.residentKib());
        state.counters["files"] = static_cast<double>(needed.size());
        state.counters["seconds"] = settings().refreshes;
    }
}

void Stop(benchmark::State& state) {
    using namespace std::chrono_literals;
    FakeClass fake;
    if (!fake.error().empty()) return state.SkipWithError(fake.error().c_str());
    Scratch sysfs, values;
    const auto files = typicalBoard(sysfs);
    const std::string conf = sysfs.write("sensors.conf", "").string();
    double worst = 0;
    int rounds = 0;
    for (auto _ : state)
        for (int round = 0; round < std::max(settings().launches, 1); ++round, ++rounds) {
            Child monitor({VER2_BIN_DIR "/ver2-monitor", "--out", values.path().string(), "--sysfs",
                           sysfs.path().string(), "--sensors-config", conf},
                          {{"PATH", "/nonexistent"}});
            std::this_thread::sleep_for(1500ms);
            std::string why;
            if (!sawTheBoard(values.path(), why))
                return state.SkipWithError(("ver2-monitor did not read the board: " + why).c_str());
            int held = 0;
            std::map<fs::path, std::string> kept;
            for (const fs::path& f : files) {
                if (f.filename().string().find("_input") == std::string::npos) continue;
                std::ifstream in(f);
                std::getline(in, kept[f]);
                const fs::path fifo = f.string() + ".held";
                if (mkfifo(fifo.c_str(), 0644) == 0) fs::rename(fifo, f), ++held;
            }
            std::this_thread::sleep_for(1300ms);  // a pass that meets the hung files
            const auto t0 = SteadyClock::now();
            kill(monitor.pid(), SIGTERM);
            while (monitor.running() && SteadyClock::now() - t0 < 20s)
                std::this_thread::sleep_for(1ms);
            const double took =
                std::chrono::duration<double, std::nano>(SteadyClock::now() - t0).count();
            worst = std::max(worst, took);
            for (const auto& [f, value] : kept)  // plain files again for the next round
                fs::remove(f), put(f, value);
            state.counters["held_files"] = held;
        }
    state.counters["stop_ns"] = worst;
    state.counters["rounds"] = rounds;
}

}  // namespace

BENCHMARK(Stop)->Name("monitor/stop")->Iterations(1)->Repetitions(1)->UseRealTime();
BENCHMARK(WholeProcess)->Name("monitor/process")->Iterations(1)->Repetitions(1)->UseRealTime();
BENCHMARK(Pass)->Name("monitor/pass")->Unit(benchmark::kMicrosecond);
BENCHMARK(PassWithTextfile)
    ->Name("monitor/pass_with_textfile")
    ->ArgName("tmpfs")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
