// SPDX-License-Identifier: Apache-2.0
#pragma once
// Fake hwmon chips that libsensors reads as it reads real ones. libsensors only insists that
// /sys is sysfs, so a child process with a private mount namespace puts a tmpfs over
// /sys/class and lays out hwmon/hwmonN/ directories there, each with its "device" link to a
// device whose "subsystem" link names its bus (platform, hid, acpi), as the kernel does.
// Needs root (CI runs as root); elsewhere the tests skip and say why.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "monitor/Config.h"
#include "monitor/Evaluator.h"
#include "monitor/sources/Chips.h"
#include "tests/TestFiles.h"

namespace ver2::monitor::test {

using Files = std::map<std::string, std::string>;

class FakeChips {
  public:
    static constexpr const char* kClass = "/sys/class";

    // Adds /sys/class/hwmon/hwmon<n> for chip `name` with the given files ("fan1_input" ->
    // "1200"). `device` is "BUS:DEVICE" ("platform:nct6775.656", "hid:0003:1B1C:0C10.0001") or
    // empty for a chip without a device (libsensors calls it virtual).
    static std::filesystem::path chip(int n, const std::string& name, const std::string& device,
                                      const Files& files) {
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(kClass) / "hwmon" / ("hwmon" + std::to_string(n));
        fs::create_directories(dir);
        set(dir / "name", name);
        for (const auto& [file, value] : files) set(dir / file, value);
        if (!device.empty()) {
            const auto colon = device.find(':');
            const fs::path bus = fs::path(kClass) / ".bus" / device.substr(0, colon);
            const fs::path dev = fs::path(kClass) / ".devices" / device.substr(colon + 1);
            fs::create_directories(bus);
            fs::create_directories(dev);
            std::error_code ec;
            fs::create_directory_symlink(bus, dev / "subsystem", ec);
            fs::create_directory_symlink(dev, dir / "device");
        }
        return dir;
    }
    static void set(const std::filesystem::path& file, const std::string& value) {
        std::ofstream(file) << value << "\n";
    }
    // Removes every chip, for the next case in the same child.
    static void clear() {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(kClass, ec))
            std::filesystem::remove_all(e.path(), ec);
    }
};

// Runs `body` in a child process that sees an empty tmpfs at /sys/class; the test fails when a
// check in the child fails (its messages are printed by the child), and is skipped when the
// namespace cannot be had.
inline void withFakeChips(const std::function<void()>& body) {
    if (geteuid() != 0) GTEST_SKIP() << "fake hwmon chips need root (a private mount namespace)";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        const auto refuse = [&](const char* what) {
            const std::string why = std::string(what) + ": " + std::strerror(errno);
            (void)!write(fds[1], why.data(), why.size());
            _exit(77);
        };
        if (unshare(CLONE_NEWNS) != 0) refuse("unshare(CLONE_NEWNS)");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            refuse("making mounts private");
        if (mount("ver2-fake", FakeChips::kClass, "tmpfs", 0, "size=4m,mode=0755") != 0)
            refuse("tmpfs over /sys/class");
        body();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    close(fds[1]);
    std::string why;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) why.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace: " << why;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child, see above";
}

inline std::optional<int> status(const ValuesContent& c, Item i) {
    return c.status[int(i)];
}

// The messages, one "SYMBOLTEXT" line each.
inline std::string texts(const ValuesContent& v) {
    std::string s;
    for (const Message& m : v.messages) s += std::to_string(m.symbol) + m.text + "\n";
    return s;
}

// One pass of the chips and the evaluator, as the service runs it; keeps state between calls.
// `sensorsConf` is the libsensors configuration (written to a file), so that the machine's own
// /etc/sensors3.conf plays no part.
class ChipPass {
  public:
    explicit ChipPass(Config config = {}, const std::string& sensorsConf = "")
        : config_(std::move(config)) {
        if (config_.sensorsConfig.empty())
            config_.sensorsConfig = dir_.write("sensors.conf", sensorsConf).string();
        source_ = std::make_unique<ChipSource>(config_);
    }
    ValuesContent operator()() {
        Snapshot s;
        source_->collect(s);
        last_ = s;
        return evaluator_.evaluate(s);
    }
    ChipSource& source() { return *source_; }
    const Snapshot& snapshot() const { return last_; }
    const Config& config() const { return config_; }

  private:
    ver2::test::TempDir dir_;
    Config config_;
    std::unique_ptr<ChipSource> source_;
    Evaluator evaluator_;
    Snapshot last_;
};

}  // namespace ver2::monitor::test
