// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "monitor/sources/ChildProcesses.h"
#include "monitor/sources/Smart.h"
#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

using namespace std::chrono_literals;
using ver2::test::entryNames;
using ver2::test::ScopedEnv;
using ver2::test::shellQuoted;
using ver2::test::TempDir;

// These tests check how disk health becomes a reading, at three levels: `parseSmart` alone on
// literal JSON, `runTool` and `runTools` with real child processes, and `SmartSource` with both
// joined. At the last level a temporary tree stands in for the system's list of disks and a shell
// script named smartctl, found through PATH, gives the answers. The time of a pass is an argument
// to `collect`, so whole intervals go by without waiting. The source keeps verdicts from one pass
// to the next, so within a test the order of the passes and of the changes to the files between
// them matters.
const struct {
    const char* name;
    const char* json;
    std::optional<int> level;  // nothing: no verdict, the disk is left as it was
    const char* why;           // the verdict's text, or the problem with the output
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
    {"noOutput", "", std::nullopt, ""},
    {"hugeRawValue",
     R"({"smart_status":{"passed":true},"ata_smart_attributes":{"table":[
        {"id":197,"raw":{"value":18446744073709551615}}]}})",
     kWarning, "9223372036854775807 sectors waiting for reallocation"},
    // Valid JSON of other shapes: no verdict, and the field is named.
    {"notJson", "smartctl: permission denied", std::nullopt, "output is not JSON"},
    {"notAnObject", "[1,2]", std::nullopt, "output is array, not object"},
    {"statusString", R"({"smart_status":"PASSED"})", std::nullopt,
     "smart_status is string, not object"},
    {"passedString", R"({"smart_status":{"passed":"yes"}})", std::nullopt,
     "smart_status.passed is string, not boolean"},
    {"passedMissing", R"({"smart_status":{}})", std::nullopt, "smart_status.passed is missing"},
    {"rawString",
     R"({"smart_status":{"passed":true},"ata_smart_attributes":{"table":[
        {"id":5,"name":"Reallocated_Sector_Ct","raw":{"value":"8"}}]}})",
     std::nullopt, "attribute raw.value is string, not a whole number"},
    {"idFloat", R"({"smart_status":{"passed":true},"ata_smart_attributes":{"table":[{"id":5.5}]}})",
     std::nullopt, "attribute id is number, not a whole number"},
    {"tableObject", R"({"smart_status":{"passed":true},"ata_smart_attributes":{"table":{"id":5}}})",
     std::nullopt, "ata_smart_attributes.table is object, not array"},
    {"attributeNull", R"({"smart_status":{"passed":true},"ata_smart_attributes":{"table":[null]}})",
     std::nullopt, "an attribute is null, not object"},
    {"whenFailedNumber",
     R"({"smart_status":{"passed":true},"ata_smart_attributes":{"table":[{"id":1,"when_failed":1}]}})",
     std::nullopt, "attribute when_failed is number, not string"},
    {"criticalWarningString",
     R"({"smart_status":{"passed":true},"nvme_smart_health_information_log":{"critical_warning":"0x04"}})",
     std::nullopt, "critical_warning is string, not a whole number"},
};

TEST(Smart, VerdictsAreTakenFromTheJsonOutput) {
    for (const auto& c : kSmart) {
        std::string problem;
        const auto r = parseSmart(c.json, "sda", &problem);
        // Stops the test on a mismatch, because below `*c.level` is read whenever `r` holds a
        // value.
        ASSERT_EQ(r.has_value(), c.level.has_value()) << c.name;
        // Without a verdict, `why` is the expected problem. It is empty for a sleeping disk and
        // for no output, which are ordinary states and not malformed answers.
        if (!r) {
            EXPECT_EQ(problem, c.why) << c.name;
            continue;
        }
        EXPECT_EQ(problem, "") << c.name;
        EXPECT_EQ(r->item, Item::HardDisk);
        EXPECT_EQ(r->name, "Hard disk sda");
        EXPECT_EQ(r->flagLevel, *c.level) << c.name;
        // With a verdict, `why` is the reading's text. In the hugeRawValue row the raw count
        // 18446744073709551615 is expected as 9223372036854775807, the largest signed 64-bit
        // number: it is capped and does not wrap to a negative count.
        EXPECT_EQ(r->flagText, c.why) << c.name;
    }
}

TEST(RunTool, CapturesOutputAndExitCodeWithoutAShell) {
    const auto echo = findOnPath("echo");
    ASSERT_TRUE(echo);
    // A shell would end the command at the semicolon and replace `$HOME`. Here echo gets two plain
    // arguments and joins them with one space.
    const ToolResult t = runTool({*echo, "a;b", "$HOME"}, 5s);
    EXPECT_TRUE(t.started);
    EXPECT_EQ(t.output, "a;b $HOME\n");  // no shell: nothing expanded
    EXPECT_EQ(t.exitCode, 0);
    // A program that cannot be run is told apart by `started`, not by an exit code.
    EXPECT_FALSE(runTool({"/nonexistent/tool"}, 5s).started);
}

TEST(RunTool, AToolThatHangsIsKilledAtTheLimit) {
    const auto sleep = findOnPath("sleep");
    ASSERT_TRUE(sleep);
    const ToolResult t = runTool({*sleep, "60"}, 200ms);
    EXPECT_TRUE(t.timedOut);
    // -1 lies outside the 0 to 255 a process can exit with, so a killed tool cannot be mistaken
    // for one that ended by itself.
    EXPECT_EQ(t.exitCode, -1);
}

// A smartctl stand-in on PATH that records its arguments and reports a failing disk.
TEST(SmartSource, AsksEveryRealDiskWithoutWakingItAndKeepsTheVerdictWhileItSleeps) {
    TempDir dir;
    const auto args = dir.path() / "args";
    // Each call appends one line to `args`, before anything else can end the script. Once the file
    // `asleep` exists, it exits with 2 and prints nothing, so the source gets no JSON to judge.
    const auto script =
        dir.write("bin/smartctl", "#!/bin/sh\necho \"$@\" >> " + shellQuoted(args.string()) +
                                      "\n"
                                      "[ -e " +
                                      shellQuoted((dir.path() / "asleep").string()) +
                                      " ] && exit 2\n"
                                      "echo '{\"smart_status\":{\"passed\":false}}'\n");
    // Without the execute bit the script could not be started through PATH.
    chmod(script.c_str(), 0755);
    dir.write("sys/block/sda/device/model", "X\n");
    dir.write("sys/block/loop0/size", "0\n");
    // PATH holds this one directory, so an installed smartctl cannot be found. The script needs
    // nothing else from PATH, as echo and [ are built into the shell.
    ScopedEnv path("PATH", (dir.path() / "bin").c_str());
    Config config;
    config.smartInterval = 10;
    SmartSource source((dir.path() / "sys").string(), config);
    const std::chrono::steady_clock::time_point t0{};
    // Each pass fills a new `Snapshot`, so a reading seen in a later pass was put there again by
    // the source and is not left over from the one before.
    const auto pass = [&source](std::chrono::steady_clock::time_point now) {
        Snapshot s;
        source.collect(s, now);
        return s.readings;
    };
    auto readings = pass(t0);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].flagLevel, kFailure);
    // Created only after the first pass, so that there is a verdict to keep.
    dir.write("asleep", "");
    EXPECT_EQ(pass(t0 + 5s).size(), 1u);  // not asked again before the SMART interval
    readings = pass(t0 + 10s);            // asked, and asleep: the last verdict stays
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].flagLevel, kFailure);

    std::ifstream in(args);
    std::vector<std::string> calls;
    // One line per call: the passes at 0 s and 10 s each add one, the pass at 5 s none.
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    // Twice, only for sda (loop0 has no device), and never with a plain wake-up query.
    EXPECT_EQ(calls, std::vector<std::string>(2, "--json -n standby -H /dev/sda"));
}

// A script on PATH standing in for a tool; `body` is shell.
std::filesystem::path fakeTool(const TempDir& dir, const std::string& name,
                               const std::string& body) {
    // Tests that have this `bin` on PATH find the tool by its name, others run it by the returned
    // path. Writing the same name again replaces the tool, also in the middle of a test.
    const auto script = dir.write("bin/" + name, "#!/bin/sh\n" + body);
    chmod(script.c_str(), 0755);
    return script;
}

// Alive and not a zombie waiting for its parent (a reparented child is reaped by init).
bool running(pid_t pid) {
    // A process that is gone has no stat file, so the first read fails and it counts as not
    // running.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The name in parentheses may itself contain spaces or parentheses, so the state is looked for
    // after the last one. In "42 (sleep) Z 1" that is at index 9 and the state letter at 11.
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Gives 0 if the file is missing or holds no number; no child has that pid, so a caller can test
// for it.
pid_t readPid(const std::filesystem::path& p) {
    std::ifstream in(p);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

TEST(RunTool, TheToolsChildrenEndWithItAtTheTimeoutAndWhenItExits) {
    TempDir dir;
    const auto child = dir.path() / "child";
    // Hangs, with its own child holding the output open.
    const auto hangs = fakeTool(
        dir, "hangs", "sleep 1000 & echo $! > " + shellQuoted(child.string()) + "\nwait\n");
    // The script waits for its child, so the limit ends it. Killing the script alone would leave
    // the sleep running for 1000 s.
    const ToolResult t = runTool({hangs.string()}, 300ms);
    EXPECT_TRUE(t.timedOut);
    const pid_t orphan = readPid(child);
    ASSERT_GT(orphan, 0);
    // The end of a killed process and its reaping by init take a moment, so this looks up to 100
    // times, 10 ms apart: at most about a second.
    for (int i = 0; i < 100 && running(orphan); ++i) usleep(10000);
    EXPECT_FALSE(running(orphan)) << "sleep " << orphan << " was left behind";

    // Answers and exits, leaving a child behind that still holds its output.
    const auto leaves = fakeTool(
        dir, "leaves", "echo answer\nsleep 1000 & echo $! > " + shellQuoted(child.string()) + "\n");
    // The sleep inherited the output pipe, so end of file does not come when the script exits. A
    // reader waiting for that alone would use up the whole 30 s.
    const ToolResult u = runTool({leaves.string()}, 30s);
    EXPECT_FALSE(u.timedOut);  // not held until the deadline by the child
    EXPECT_EQ(u.exitCode, 0);
    EXPECT_EQ(u.output, "answer\n");
    const pid_t left = readPid(child);
    for (int i = 0; i < 100 && running(left); ++i) usleep(10000);
    EXPECT_FALSE(running(left)) << "sleep " << left << " was left behind";
}

TEST(RunTool, APendingStopRequestEndsTheToolsAtOnce) {
    const auto sleep = findOnPath("sleep");
    ASSERT_TRUE(sleep);
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // Blocked before it is raised: otherwise SIGTERM would end the test program here instead of
    // staying pending.
    sigprocmask(SIG_BLOCK, &term, &old);
    raise(SIGTERM);  // pending, as while the service is in a pass
    const auto start = std::chrono::steady_clock::now();
    // Both tools share one absolute deadline. It is as long as their own sleep, so only the
    // pending signal can end them early.
    const auto results = runTools({{*sleep, "60"}, {*sleep, "60"}}, start + 60s);
    const auto took = std::chrono::steady_clock::now() - start;
    const timespec zero{0, 0};
    // With a zero timeout this takes the pending signal without waiting. It must come before the
    // old mask is restored, or the signal would then be delivered and end the test program.
    EXPECT_EQ(sigtimedwait(&term, nullptr, &zero), SIGTERM);  // still there for the service
    sigprocmask(SIG_SETMASK, &old, nullptr);
    ASSERT_EQ(results.size(), 2u);
    // A tool ended by the stop request is reported like one that ran out of time.
    EXPECT_TRUE(results[0].timedOut && results[1].timedOut);
    EXPECT_LT(took, 30s);
}

// SMART through a smartctl stand-in whose answer the test changes between passes.
class SmartPasses : public ::testing::Test {
  protected:
    TempDir dir;
    // The source writes to this through a pointer. Being declared before `source`, it is destroyed
    // after it.
    std::ostringstream log;
    // Tests change this after `SetUp` has built the source and count on the source seeing the new
    // values in its next pass.
    Config config;
    std::unique_ptr<SmartSource> source;
    // Its initializer uses `dir`, so `dir` has to be declared first: members are initialized in
    // order of declaration.
    ScopedEnv path{"PATH", (dir.path() / "bin").c_str()};
    const std::chrono::steady_clock::time_point t0{};

    void SetUp() override {
        // cat is named by its full path because PATH holds only the fixture's `bin`. The script
        // ignores its arguments, so every disk gets the same answer.
        fakeTool(dir, "smartctl",
                 "exec /bin/cat " + shellQuoted((dir.path() / "answer").string()) + "\n");
        answer(R"({"smart_status":{"passed":true}})");
        for (const char* disk : {"sda", "sdb"})
            dir.write(std::string("sys/block/") + disk + "/device/model", "X\n");
        // The times in the tests are built on this: queries fall due at 0, 10, 20 s and so on, and
        // a verdict stays current for three intervals, 30 s.
        config.smartInterval = 10;
        source = std::make_unique<SmartSource>((dir.path() / "sys").string(), config, &log);
    }
    // Takes effect with the next query that is due, not with a pass inside the same interval.
    void answer(const std::string& json) { dir.write("answer", json); }
    Snapshot pass(std::chrono::seconds at) {
        Snapshot s;
        source->collect(s, t0 + at);
        return s;
    }
};

TEST_F(SmartPasses, OutputOfAnotherShapeIsNoVerdictReportedOnceAndTheServiceGoesOn) {
    EXPECT_EQ(pass(0s).readings.size(), 2u);
    answer(R"({"smart_status":{"passed":"yes"}})");
    EXPECT_EQ(pass(10s).readings.size(), 2u);  // the last verdicts stay, as while asleep
    // The same wrong output a second time. The log below must still hold one line per disk, not
    // two.
    pass(20s);
    EXPECT_EQ(log.str(),
              "ver2-monitor: smartctl /dev/sda: unexpected output (smart_status.passed is string, "
              "not boolean); no verdict from this disk\n"
              "ver2-monitor: smartctl /dev/sdb: unexpected output (smart_status.passed is string, "
              "not boolean); no verdict from this disk\n");
}

TEST_F(SmartPasses, AnOldVerdictIsNoCurrentAnswerAndAVanishedDiskIsAWarning) {
    pass(0s);
    answer(R"({"smartctl":{"exit_status":2},"power_mode":"STANDBY"})");  // stops answering
    EXPECT_EQ(pass(30s).readings.size(), 2u);  // three intervals: still current
    // The verdicts date from 0 s and are now 40 s old, more than the 30 s they may be used for.
    Snapshot s = pass(40s);
    EXPECT_TRUE(s.readings.empty());  // the item has no source now: grey, not a stale "ok"
    ASSERT_EQ(s.notices.size(), 2u);
    EXPECT_EQ(s.notices[0].symbol, kSymInfo);
    EXPECT_EQ(s.notices[0].text, "Hard disk sda: no current answer");

    answer(R"({"smart_status":{"passed":true}})");
    // Only sdb goes; its earlier "no current answer" must give way to the warning, so that one
    // notice is left and not two.
    std::filesystem::remove_all(dir.path() / "sys/block/sdb");
    s = pass(50s);
    ASSERT_EQ(s.readings.size(), 1u);  // sda answers again
    EXPECT_EQ(s.readings[0].name, "Hard disk sda");
    ASSERT_EQ(s.notices.size(), 1u);
    EXPECT_EQ(s.notices[0].symbol, kSymWarning);
    EXPECT_EQ(s.notices[0].text, "Hard disk sdb is no longer found");
    // At 51 s no query is due, as the last one was at 50 s. The notice must be in every snapshot,
    // not just in the one that found the disk gone.
    EXPECT_EQ(pass(51s).notices.size(), 1u);  // between queries too
}

TEST_F(SmartPasses, TheHelpersFilesStandInForSmartctlAndAnOldFileIsNoAnswer) {
    // The helper script as the timer runs it, with the smartctl stand-in, into its directory.
    const auto answers = dir.path() / "answers";
    std::filesystem::create_directory(answers);
    answer(R"({"smart_status":{"passed":false}})");
    // A block device without a `device` entry; the helper must not write a file for it.
    dir.write("sys/block/loop0/size", "0\n");
    // The fixture's `bin` comes first so that its smartctl wins over an installed one. The system
    // directories follow for the commands the helper itself uses.
    const std::string command =
        "PATH=" + shellQuoted((dir.path() / "bin").string() + ":/usr/bin:/bin") + " " +
        shellQuoted(VER2_SOURCE_DIR "/monitor/ver2-smart") + " " + shellQuoted(answers.string()) +
        " " + shellQuoted((dir.path() / "sys").string());
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(entryNames(answers), (std::vector<std::string>{"sda.json", "sdb.json"}));

    // Set before the first pass, so every verdict in this test comes from the files.
    config.smartDir = answers.string();
    fakeTool(dir, "smartctl", "exit 1\n");  // not run by the monitor in this mode
    Snapshot s = pass(0s);
    ASSERT_EQ(s.readings.size(), 2u);
    EXPECT_EQ(s.readings[0].flagLevel, kFailure);
    // sdb's file has not been renewed for longer than a stale verdict: no answer from it.
    ver2::test::setAge(answers / "sdb.json", 31s);
    s = pass(10s);
    EXPECT_EQ(s.readings.size(), 2u);  // its last verdict is still current
    // sdb's verdict from 0 s is past its 30 s and its old file gave no newer one, while sda's file
    // went on answering.
    s = pass(40s);
    ASSERT_EQ(s.readings.size(), 1u);
    EXPECT_EQ(s.readings[0].name, "Hard disk sda");
    ASSERT_EQ(s.notices.size(), 1u);
    EXPECT_EQ(s.notices[0].text, "Hard disk sdb: no current answer");
    // An outdated file is not malformed output: the notice tells of it and nothing is logged.
    EXPECT_EQ(log.str(), "");
}

TEST_F(SmartPasses, TheHelperWithoutSmartctlSaysSoFailsAndWritesNothing) {
    const auto answers = dir.path() / "answers";
    std::filesystem::create_directory(answers);
    const auto err = dir.path() / "stderr";
    // A PATH without the fixture's smartctl stand-in and without /usr/sbin.
    const std::string command =
        "PATH=" + shellQuoted((dir.path() / "nobin").string() + ":/usr/bin:/bin") + " " +
        shellQuoted(VER2_SOURCE_DIR "/monitor/ver2-smart") + " " + shellQuoted(answers.string()) +
        " " + shellQuoted((dir.path() / "sys").string()) + " 2>" + shellQuoted(err.string());
    const int status = std::system(command.c_str());
    // `std::system` returns a wait status, which holds an exit code only if the command ended by
    // itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ver2::test::slurp(err).find("ver2-smart: smartctl not found on PATH"),
              std::string::npos);
    // An empty sda.json left by a failed run would look like a fresh answer.
    EXPECT_TRUE(entryNames(answers).empty());
}

TEST_F(SmartPasses, HangingToolsShareOneTimeoutInsteadOfOneEach) {
    for (const char* disk : {"sdc", "sdd"})
        dir.write(std::string("sys/block/") + disk + "/device/model", "X\n");
    fakeTool(dir, "smartctl", "/bin/sleep 60\n");
    // In seconds; together with sda and sdb from `SetUp` there are four hanging disks, which one
    // after the other would need 4 s.
    config.toolTimeout = 1;
    // The real clock, as the time given to `pass` is only a number for the source and says nothing
    // about how long the tools took.
    const auto start = std::chrono::steady_clock::now();
    pass(0s);
    // Four disks that never answer: about one timeout, where one after the other took four.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

}  // namespace
}  // namespace ver2::monitor
