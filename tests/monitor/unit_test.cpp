// SPDX-License-Identifier: Apache-2.0
// The shipped systemd units: valid for systemd's own checker, and hardened as documented.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "monitor/sources/ChildProcesses.h"
#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

using ver2::test::replaced;
using ver2::test::shellQuoted;
using ver2::test::slurp;

// Standard output of a shell command, and its exit status.
std::pair<std::string, int> run(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {"", -1};
    std::string output;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) output += buf;
    return {output, pclose(p)};
}

// The sources (templates where the build names the programs) and the units they become.
const struct {
    const char *source, *unit;
} kUnits[] = {{"ver2-monitor.service.in", "ver2-monitor.service"},
              {"ver2-smart.service.in", "ver2-smart.service"},
              {"ver2-smart.timer", "ver2-smart.timer"}};

TEST(Units, PassSystemdAnalyzeVerify) {
    const auto analyze = findOnPath("systemd-analyze");
    if (!analyze) GTEST_SKIP() << "systemd-analyze is not installed";
    ver2::test::TempDir dir;
    std::string names;
    for (const auto& [source, unit] : kUnits) {
        // The programs where this build has them, as the checker wants them to exist.
        std::string text = slurp(std::string(VER2_SOURCE_DIR "/monitor/") + source);
        text = replaced(text, "@VER2_MONITOR_PROGRAM@", VER2_BIN_DIR "/ver2-monitor");
        text = replaced(text, "@VER2_SMART_PROGRAM@", VER2_SOURCE_DIR "/monitor/ver2-smart");
        text = replaced(text, "@VER2_DOC_DIR@", VER2_SOURCE_DIR);
        dir.write(unit, text);
        names += " " + ver2::test::shellQuoted((dir.path() / unit).string());
    }
    // Documentation=man:ver2-monitor(8): the checker asks man, which finds the tree's page.
    const std::string command = "MANPATH=" + ver2::test::shellQuoted(VER2_SOURCE_DIR "/docs/man") +
                                " " + *analyze + " verify" + names + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) output += buf;
    EXPECT_EQ(pclose(p), 0) << output;
    EXPECT_EQ(output, "");
}

TEST(Units, TheMonitorHasNoCapabilityAndKeepsItsDirectoryOverARestart) {
    const std::string unit = slurp(VER2_SOURCE_DIR "/monitor/ver2-monitor.service.in");
    const auto has = [&unit](const char* line) {
        return unit.find(std::string("\n") + line + "\n") != std::string::npos;
    };
    EXPECT_TRUE(has("RuntimeDirectoryPreserve=yes"));  // a restart must not delete the file
    EXPECT_TRUE(has("CapabilityBoundingSet="));
    EXPECT_TRUE(has("After=local-fs.target nut-server.service"));  // the UPS server, not a client
    EXPECT_EQ(unit.find("AmbientCapabilities"), std::string::npos);
    EXPECT_EQ(unit.find("SupplementaryGroups"), std::string::npos);
    const std::string smart = slurp(VER2_SOURCE_DIR "/monitor/ver2-smart.service.in");
    EXPECT_NE(smart.find("\nCapabilityBoundingSet=CAP_SYS_RAWIO CAP_SYS_ADMIN\n"),
              std::string::npos);
    // Of all devices only the disks, read-only.
    EXPECT_NE(smart.find("\nDevicePolicy=closed\n"), std::string::npos);
    EXPECT_NE(smart.find("\nDeviceAllow=block-sd r\n"), std::string::npos);
}

TEST(Units, TheMonitorIsRatedOkBySystemdAnalyzeSecurity) {
    const auto analyze = findOnPath("systemd-analyze");
    if (!analyze) GTEST_SKIP() << "systemd-analyze is not installed";
    ver2::test::TempDir dir;
    const std::string text = replaced(slurp(VER2_SOURCE_DIR "/monitor/ver2-monitor.service.in"),
                                      "@VER2_MONITOR_PROGRAM@", VER2_BIN_DIR "/ver2-monitor");
    const auto unit = dir.write("ver2-monitor.service", text);
    // --threshold: the exit status is not 0 when the exposure is above 3.9 ("OK" is below 4).
    const auto [output, status] = run(*analyze + " security --offline=yes --threshold=39 " +
                                      shellQuoted(unit.string()) + " 2>&1");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Overall exposure level for ver2-monitor.service: "), std::string::npos)
        << output;
}

// The unit's SystemCallFilter= is checked against what the program really calls: a pass over
// a power supply, the SMART helper's files and the search for a local upsd, with its worker
// thread, traced by strace; every call must be one the filter allows.
TEST(Units, EverySystemCallOfAPassIsAllowedByTheUnitsFilter) {
    const auto analyze = findOnPath("systemd-analyze");
    const auto strace = findOnPath("strace");
    if (!analyze || !strace) GTEST_SKIP() << "systemd-analyze or strace is not installed";
    // The filter's groups, expanded: "@system-service" less "~@privileged @resources".
    const auto [groups, listed] = run(*analyze + " syscall-filter 2>/dev/null");
    ASSERT_EQ(listed, 0);
    std::map<std::string, std::vector<std::string>> members;
    std::string group;
    std::istringstream in(groups);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line[0] == '@')
            group = line.substr(0, line.find(' '));
        else if (const auto w = line.find_first_not_of(' ');
                 w != std::string::npos && line[w] != '#')
            members[group].push_back(line.substr(w));
    }
    const std::function<void(const std::string&, std::set<std::string>&)> expand =
        [&](const std::string& name, std::set<std::string>& out) {
            if (name[0] != '@') return void(out.insert(name));
            for (const std::string& m : members[name]) expand(m, out);
        };
    std::set<std::string> allowed, denied;
    expand("@system-service", allowed);
    expand("@privileged", denied);
    expand("@resources", denied);
    ASSERT_GT(allowed.size(), 100u);
    for (const std::string& d : denied) allowed.erase(d);
    allowed.insert("sched_setaffinity");  // allowed again by the unit's third line

    const std::string unit = slurp(VER2_SOURCE_DIR "/monitor/ver2-monitor.service.in");
    ASSERT_NE(unit.find("\nSystemCallFilter=@system-service\n"), std::string::npos);
    ASSERT_NE(unit.find("\nSystemCallFilter=~@privileged @resources\n"), std::string::npos);
    ASSERT_NE(unit.find("\nSystemCallFilter=sched_setaffinity\n"), std::string::npos);

    ver2::test::TempDir dir;
    dir.write("sys/class/power_supply/ups0/type", "UPS\n");
    dir.write("sys/class/power_supply/ups0/capacity", "90\n");
    dir.write("sys/block/sda/device/model", "X\n");
    dir.write("smart/sda.json", "{\"smart_status\":{\"passed\":true}}\n");
    const auto trace = dir.path() / "trace";
    // LeakSanitizer cannot work under ptrace: off for the traced run of a sanitizer build.
    const auto [output, status] =
        run("ASAN_OPTIONS=detect_leaks=0 " + *strace + " -f -qq -o " + shellQuoted(trace.string()) +
            " " VER2_BIN_DIR "/ver2-monitor --once --out " +
            shellQuoted((dir.path() / "out").string()) + " --sysfs " +
            shellQuoted((dir.path() / "sys").string()) + " --smart-dir " +
            shellQuoted((dir.path() / "smart").string()) + " 2>&1");
    if (status != 0 &&
        (!std::filesystem::exists(trace) || output.find("strace: ") != std::string::npos))
        GTEST_SKIP() << "strace cannot trace here: " << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(slurp(dir.path() / "out/MBDiagValues.ini").find("UPS_WORKING=1"), std::string::npos);
    // "PID name(args...": the name of each call made.
    std::set<std::string> made;
    std::istringstream lines(slurp(trace));
    for (std::string line; std::getline(lines, line);) {
        std::size_t i = line.find_first_not_of("0123456789");
        if (i == 0 || i == std::string::npos) continue;
        i = line.find_first_not_of(' ', i);
        const std::size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", i);
        if (i == std::string::npos || end == std::string::npos || end == i || line[end] != '(')
            continue;
        made.insert(line.substr(i, end - i));
    }
    EXPECT_TRUE(made.count("clone3") || made.count("clone")) << "no worker thread was started";
    EXPECT_TRUE(made.count("connect")) << "no upsd was looked for";
    for (const std::string& c : made) EXPECT_TRUE(allowed.count(c)) << c << " is not allowed";
}

}  // namespace
}  // namespace ver2::monitor
