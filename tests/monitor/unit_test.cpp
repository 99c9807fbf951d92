// SPDX-License-Identifier: Apache-2.0
// The shipped systemd units: valid for systemd's own checker, and hardened as documented.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "monitor/Tools.h"
#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

using ver2::test::replaced;
using ver2::test::slurp;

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
}

}  // namespace
}  // namespace ver2::monitor
