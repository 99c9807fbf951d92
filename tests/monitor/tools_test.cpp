#include "monitor/Tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

using namespace std::chrono_literals;
using ver2::test::ScopedEnv;
using ver2::test::shellQuoted;
using ver2::test::TempDir;

const struct {
    const char* name;
    const char* json;
    std::optional<int> level;  // nothing: no verdict, the disk is left as it was
    const char* why;
} kSmart[] = {
    {"passed", R"({"smart_status":{"passed":true}})", kOk, ""},
    {"failed", R"({"smart_status":{"passed":false}})", kFailure, "SMART health check failed"},
    {"reallocated",
     R"({"smart_status":{"passed":true},"ata_smart_attributes":{"table":[
        {"id":5,"name":"Reallocated_Sector_Ct","raw":{"value":8}},{"id":9,"raw":{"value":4000}}]}})",
     kWarning, "8 reallocated sectors"},
    {"attributeFailingNow",
     R"({"smart_status":{"passed":true},"ata_smart_attributes":{"table":[
        {"id":184,"name":"End-to-End_Error","when_failed":"now","raw":{"value":1}}]}})",
     kFailure, "SMART attribute End-to-End_Error failing"},
    {"nvmeWornOut",
     R"({"smart_status":{"passed":true},"nvme_smart_health_information_log":{"critical_warning":0,"percentage_used":103}})",
     kWarning, "worn out (103 % of its rated life used)"},
    {"standby", R"({"smartctl":{"exit_status":2},"power_mode":"STANDBY"})", std::nullopt, ""},
    {"notJson", "smartctl: permission denied", std::nullopt, ""},
};

TEST(Smart, VerdictsAreTakenFromTheJsonOutput) {
    for (const auto& c : kSmart) {
        const auto r = parseSmart(c.json, "sda");
        ASSERT_EQ(r.has_value(), c.level.has_value()) << c.name;
        if (!r) continue;
        EXPECT_EQ(r->item, Item::HardDisk);
        EXPECT_EQ(r->name, "Hard disk sda");
        EXPECT_EQ(r->flagLevel, *c.level) << c.name;
        EXPECT_EQ(r->flagText, c.why) << c.name;
    }
}

TEST(RunTool, CapturesOutputAndExitCodeWithoutAShell) {
    const auto echo = findOnPath("echo");
    ASSERT_TRUE(echo);
    const ToolResult t = runTool({*echo, "a;b", "$HOME"}, 5s);
    EXPECT_TRUE(t.started);
    EXPECT_EQ(t.output, "a;b $HOME\n");  // no shell: nothing expanded
    EXPECT_EQ(t.exitCode, 0);
    EXPECT_FALSE(runTool({"/nonexistent/tool"}, 5s).started);
}

TEST(RunTool, AToolThatHangsIsKilledAtTheLimit) {
    const auto sleep = findOnPath("sleep");
    ASSERT_TRUE(sleep);
    const ToolResult t = runTool({*sleep, "60"}, 200ms);
    EXPECT_TRUE(t.timedOut);
    EXPECT_EQ(t.exitCode, -1);
}

// A smartctl stand-in on PATH that records its arguments and reports a failing disk.
TEST(ToolSource, AsksEveryRealDiskWithoutWakingItAndKeepsTheVerdictWhileItSleeps) {
    TempDir dir;
    const auto args = dir.path() / "args";
    const auto script =
        dir.write("bin/smartctl", "#!/bin/sh\necho \"$@\" >> " + shellQuoted(args.string()) +
                                      "\n"
                                      "[ -e " +
                                      shellQuoted((dir.path() / "asleep").string()) +
                                      " ] && exit 2\n"
                                      "echo '{\"smart_status\":{\"passed\":false}}'\n");
    chmod(script.c_str(), 0755);
    dir.write("sys/block/sda/device/model", "X\n");
    dir.write("sys/block/loop0/size", "0\n");
    ScopedEnv path("PATH", (dir.path() / "bin").c_str());
    Config config;
    config.smartInterval = 10;
    ToolSource source((dir.path() / "sys").string(), config);
    const std::chrono::steady_clock::time_point t0{};
    const auto pass = [&source](std::chrono::steady_clock::time_point now) {
        Snapshot s;
        source.collect(s, now);
        return s.readings;
    };
    auto readings = pass(t0);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].flagLevel, kFailure);
    dir.write("asleep", "");
    EXPECT_EQ(pass(t0 + 5s).size(), 1u);  // not asked again before the SMART interval
    readings = pass(t0 + 10s);            // asked, and asleep: the last verdict stays
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].flagLevel, kFailure);

    std::ifstream in(args);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    // Twice, only for sda (loop0 has no device), and never with a plain wake-up query.
    EXPECT_EQ(calls, std::vector<std::string>(2, "--json -n standby -H /dev/sda"));
}

}  // namespace
}  // namespace ver2::monitor
