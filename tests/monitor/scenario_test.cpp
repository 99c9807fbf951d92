// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "monitor/Service.h"
#include "monitor/Simulation.h"
#include "tests/TestFiles.h"
#include "tests/monitor/FakeSysfs.h"

namespace ver2::monitor {
namespace {

using ver2::test::slurp;

using namespace std::chrono_literals;

// Runs Service inside the test process and checks the exact bytes of the values file and the
// moments at which a pass writes it. The Simulated tests pick a scenario by name and hand pass()
// made-up clock points, so five minutes go by without waiting; its result tells whether the file
// was written. The RealSources tests read a made-up sysfs tree instead, with smartctl either
// absent or replaced by a script.
const std::string kHealthyItems =
    "[MB_DIAG_CURRENT]\nIPC_FANS=1\nIPC_VOLTAGE=1\nIPC_CMOS_BAT=1\nIPC_HARDDISK=1\nIPC_TEMP=1\n";

// One row for each scenario name, with "healthy" first because the cycle test compares with
// kScenarios[0]. The degree sign and the C after it are separate literals: a hex escape takes in
// every hex digit that follows, so \xb0C would be read as one number.
const struct {
    const char* scenario;
    std::string file;  // the bytes on disk, in Windows-1252
} kScenarios[] = {
    {"healthy", kHealthyItems + "UPS_WORKING=1\nUPS_STATE_OF_CHARGE=100\nNO_OF_MESSAGES=0\n"},
    {"fan-failure",
     "[MB_DIAG_CURRENT]\nIPC_FANS=3\nIPC_VOLTAGE=1\nIPC_CMOS_BAT=1\nIPC_HARDDISK=1\nIPC_TEMP=1\n"
     "UPS_WORKING=1\nUPS_STATE_OF_CHARGE=100\nNO_OF_MESSAGES=1\n"
     "MESSAGE_1=2Fan 2: 0 rpm, minimum 600 rpm\n"},
    {"overheating",
     "[MB_DIAG_CURRENT]\nIPC_FANS=1\nIPC_VOLTAGE=1\nIPC_CMOS_BAT=1\nIPC_HARDDISK=1\nIPC_TEMP=2\n"
     "UPS_WORKING=1\nUPS_STATE_OF_CHARGE=100\nNO_OF_MESSAGES=1\n"
     "MESSAGE_1=1CPU temperature: 86 \xb0"
     "C, maximum 80 \xb0"
     "C\n"},
    {"ups-on-battery", kHealthyItems + "UPS_WORKING=2\nUPS_STATE_OF_CHARGE=80\nNO_OF_MESSAGES=1\n"
                                       "MESSAGE_1=1UPS: on battery, 80 %\n"},
    {"disk-failing",
     "[MB_DIAG_CURRENT]\nIPC_FANS=1\nIPC_VOLTAGE=1\nIPC_CMOS_BAT=1\nIPC_HARDDISK=3\nIPC_TEMP=1\n"
     "UPS_WORKING=1\nUPS_STATE_OF_CHARGE=100\nNO_OF_MESSAGES=1\n"
     "MESSAGE_1=2Hard disk sda: SMART health check failed\n"},
    {"many-messages",
     "[MB_DIAG_CURRENT]\nIPC_FANS=3\nIPC_VOLTAGE=3\nIPC_CMOS_BAT=2\nIPC_HARDDISK=2\nIPC_TEMP=2\n"
     "UPS_WORKING=2\nUPS_STATE_OF_CHARGE=35\nNO_OF_MESSAGES=9\n"
     "MESSAGE_1=3Sensor chip it8728-isa-0a30 is no longer found\n"
     "MESSAGE_2=3Sensor chip acpitz-acpi-0 is no longer found\n"
     "MESSAGE_3=4CMOS battery: 2.65 V, minimum 2.80 V\n"
     "MESSAGE_4=4UPS: battery needs replacement\n"
     "MESSAGE_5=1Hard disk sda: 8 reallocated sectors\n"
     "MESSAGE_6=1CPU temperature: 88 \xb0"
     "C, maximum 80 \xb0"
     "C\n"
     "MESSAGE_7=1UPS: on battery, 35 %, minimum 50 %\n"
     "MESSAGE_8=2Fan 2: 0 rpm, minimum 600 rpm\n"
     "MESSAGE_9=2Voltage +12V: 11.10 V, minimum 11.40 V\n"},
    {"stale", kHealthyItems + "UPS_WORKING=1\nUPS_STATE_OF_CHARGE=100\nNO_OF_MESSAGES=0\n"},
};

class Simulated : public ::testing::Test {
  protected:
    std::unique_ptr<Service> service(const std::string& scenario, bool print = false) {
        Options o;
        o.outDir = dir.path();
        o.simulate = scenario;
        o.print = print;
        // Seconds a scenario lasts in "cycle"; the cycle test steps by the same 10 s to meet a new
        // one at each pass.
        o.dwell = 10;
        return std::make_unique<Service>(o, Config{}, out, err);
    }
    std::filesystem::path file() const { return dir.path() / kValuesFileName; }
    ver2::test::TempDir dir;
    std::ostringstream out, err;
    const Service::Clock::time_point t0{};
};

TEST_F(Simulated, EveryScenarioWritesItsExpectedFile) {
    // A scenario added to the service without a row here fails at this line instead of going
    // untested.
    ASSERT_EQ(std::size(kScenarios), scenarioNames().size());
    for (const auto& s : kScenarios) {
        // The temporary service is gone at the end of this statement, before the next one opens
        // the same directory. The file of the previous scenario is still there, so this also shows
        // that a new service writes on its first pass.
        EXPECT_TRUE(service(s.scenario)->pass(t0));
        EXPECT_EQ(slurp(file()), s.file) << s.scenario;
    }
}

TEST_F(Simulated, PrintShowsTheContentInsteadOfWriting) {
    service("overheating", true)->pass(t0);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_NE(out.str().find("MESSAGE_1=1CPU temperature: 86 \u00b0C, maximum 80 \u00b0C\n"),
              std::string::npos);
}

TEST_F(Simulated, StaleWritesOnceWithAnOldTimeAndThenStopsWriting) {
    auto s = service("stale");
    ASSERT_TRUE(s->pass(t0));
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    // The file was written a moment ago, so an age between 1200 and 1800 s can only come from a
    // modification time set back on purpose.
    const auto age = std::time(nullptr) - st.st_mtime;
    EXPECT_GT(age, 20 * 60);  // the panel's stale limit
    EXPECT_LT(age, 30 * 60);
    EXPECT_FALSE(s->pass(t0 + 5s));
    EXPECT_FALSE(s->pass(t0 + 600s));  // not even the five-minute refresh
}

TEST_F(Simulated, UnchangedContentIsRewrittenOnlyAfterFiveMinutes) {
    auto s = service("healthy");
    ASSERT_TRUE(s->pass(t0));
    EXPECT_FALSE(s->pass(t0 + 5s));
    EXPECT_FALSE(s->pass(t0 + 299s));
    // The limit is inclusive and counts from the last write: 299 s is too early, 300 s is due, and
    // the passes in between that wrote nothing did not restart it.
    EXPECT_TRUE(s->pass(t0 + 300s));
    EXPECT_EQ(err.str(), "");
}

TEST_F(Simulated, AFileRemovedReplacedOrEditedByAnotherIsWrittenAgainAtTheNextPass) {
    auto s = service("healthy");
    ASSERT_TRUE(s->pass(t0));
    const std::string mine = slurp(file());
    // Three different traces: no file, another file under the same name, and the same file with a
    // line added.
    const std::function<void()> tamper[] = {
        [&] { std::filesystem::remove(file()); },
        [&] {  // an "all ok" file swapped in
            dir.write("fake", "[MB_DIAG_CURRENT]\nIPC_FANS=1\nNO_OF_MESSAGES=0\n");
            std::filesystem::rename(dir.path() / "fake", file());
        },
        [&] { std::ofstream(file(), std::ios::app) << "IPC_FANS=1\n"; },  // same file, edited
    };
    int n = 1;
    for (const auto& change : tamper) {
        change();
        // The passes fall at 5, 10 and 15 s, far from the five-minute rewrite, so only the
        // tampering can cause these writes.
        EXPECT_TRUE(s->pass(t0 + n * 5s)) << n;
        EXPECT_EQ(slurp(file()), mine) << n;
        EXPECT_FALSE(s->pass(t0 + n * 5s + 1s)) << n;  // and then left alone again
        ++n;
    }
    EXPECT_NE(err.str().find("was changed, replaced or removed by another program"),
              std::string::npos);
}

TEST_F(Simulated, UpsChargeFallsFromPassToPassUntilTheUpsFails) {
    auto s = service("ups-on-battery");
    std::vector<std::string> charges;
    std::string last;
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(s->pass(t0 + i * 5s)) << "pass " << i;  // the content changes every pass
        last = slurp(file());
        const auto at = last.find("UPS_STATE_OF_CHARGE=");
        // "UPS_STATE_OF_CHARGE=" is 20 characters long; what remains up to the line end is the
        // number, two characters for "80".
        charges.push_back(last.substr(at + 20, last.find('\n', at) - at - 20));
    }
    EXPECT_EQ(charges.front(), "80");
    // The charge drops by 5 a pass: 80 - 7 * 5 = 45 here, and 80 - 15 * 5 = 5 at the sixteenth and
    // last pass.
    EXPECT_EQ(charges[7], "45");
    EXPECT_EQ(charges.back(), "5");
    EXPECT_NE(last.find("UPS_WORKING=3\n"), std::string::npos);
    EXPECT_NE(last.find("MESSAGE_1=2UPS: on battery, 5 %, minimum 20 %\n"), std::string::npos);
}

TEST_F(Simulated, CycleRunsThroughEveryScenarioAndWritesEachPhase) {
    auto s = service("cycle");
    std::vector<std::string> seen;
    // Seven scenarios and one more step, to see the cycle start over.
    for (int phase = 0; phase < 8; ++phase) {
        s->pass(t0 + phase * 10s);
        seen.push_back(s->scenario());
    }
    std::vector<std::string> expected = scenarioNames();
    expected.push_back("healthy");  // and round again
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(slurp(file()), kScenarios[0].file);  // written fresh after the stale phase
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    // The stale phase has the same content as "healthy", so the bytes alone would not show a new
    // write. Its file was dated over 20 minutes back; a recent time proves that the healthy phase
    // wrote again.
    EXPECT_LT(std::time(nullptr) - st.st_mtime, 60);
}

TEST_F(Simulated, SystemdIsToldOnceTheFirstFileIsWritten) {
    const auto socketPath = dir.path() / "notify";
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    // The socket has to be bound before the service runs, as a datagram sent to a path nobody has
    // bound is lost. The zeroed struct and the size less one keep the path terminated.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ver2::test::ScopedEnv env("NOTIFY_SOCKET", socketPath.c_str());
    auto s = service("healthy");
    bool fileThere = false;
    int waits = 0;
    // The callback stands in for the wait between passes and ends the run by returning true, here
    // at the second wait.
    s->run(false, [&](std::chrono::seconds) {
        fileThere = fileThere || std::filesystem::exists(file());
        return ++waits == 2;  // two passes
    });
    char buf[256] = {};
    // Datagrams stay queued in the socket, so they can be read after the run. MSG_DONTWAIT makes a
    // missing message a failed check instead of a hang.
    const ssize_t n = recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT);
    char more[16];  // told once, not at every pass
    const ssize_t again = recv(fd, more, sizeof more, MSG_DONTWAIT);
    // Closed before the ASSERT below, which may leave the test early.
    close(fd);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, std::size_t(n)), "READY=1");
    EXPECT_TRUE(fileThere);
    EXPECT_LT(again, 1);
}

TEST(RealSources, APassTellsWhichSourcesItFoundAndWhichNot) {
    ver2::test::TempDir sys, out;
    sys.write("class/power_supply/ups0/type", "UPS\n");
    sys.write("class/power_supply/ups0/capacity", "90\n");
    // An empty directory as PATH keeps the SMART line the same on a host that has smartctl
    // installed.
    ver2::test::ScopedEnv path("PATH", out.path().c_str());  // no smartctl here
    Options o;
    o.sysfs = sys.str();
    o.print = true;
    std::ostringstream text, err;
    Service s(o, Config{}, text, err);
    s.pass(Service::Clock::time_point{});
    const auto lines = s.sources();
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 tests for a prefix. Only the start of this line and of the NUT line is
    // compared; the rest is left open.
    EXPECT_EQ(lines[0].rfind("sensor chips: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "power supplies (" + sys.str() + "/class/power_supply): UPS ups0");
    EXPECT_EQ(lines[2], "SMART: smartctl not found on PATH");
    EXPECT_EQ(lines[3].rfind("NUT: ", 0), 0u) << lines[3];
    EXPECT_NE(text.str().find("UPS_STATE_OF_CHARGE=90"), std::string::npos);
}

// A slow tool does not hold back what the machine's own sensors say: a UPS that goes on
// battery is in the file while smartctl is still being waited for.
TEST(RealSources, AMachineSensorIsWrittenWithoutWaitingForASlowTool) {
    test::FakeSysfs fs;
    fs.powerSupply("ups0", {{"type", "UPS"}, {"status", "Charging"}, {"capacity", "90"}});
    ver2::test::TempDir dir;
    const auto release = dir.path() / "release";
    // This smartctl loops until the file "release" exists and then reports a healthy disk, so the
    // test decides when the tool answers. Only sleep needs a full path; the other commands are
    // built into the shell.
    const auto script = dir.write(
        "bin/smartctl",
        "#!/bin/sh\nwhile [ ! -e " + ver2::test::shellQuoted(release.string()) +
            " ]; do /bin/sleep 0.05; done\necho '{\"smart_status\":{\"passed\":true}}'\n");
    chmod(script.c_str(), 0755);
    std::filesystem::create_directories(fs.path() / "block/sda/device");
    ver2::test::ScopedEnv path("PATH", (dir.path() / "bin").c_str());
    Options o;
    o.sysfs = fs.root();
    o.outDir = dir.path() / "out";
    Config config;
    // Longer than the 20 s or so of polling below, so the service does not give up on smartctl
    // while the test is still looking.
    config.toolTimeout = 60;
    std::ostringstream out, err;
    Service service(o, config, out, err);
    std::filesystem::path file = o.outDir / kValuesFileName;
    const Service::Clock::time_point t0{};

    dir.write("release", "");  // the first pass has all answers
    ASSERT_TRUE(service.pass(t0));
    EXPECT_NE(slurp(file).find("IPC_HARDDISK=1\n"), std::string::npos);
    // From here on smartctl hangs again, which has to be in place before the second pass starts.
    std::filesystem::remove(release);
    fs.set(fs.path() / "class/power_supply/ups0/status", "Discharging");
    std::atomic<bool> done{false};
    // The pass blocks until smartctl answers, so it runs in its own thread while this one watches
    // the file.
    std::thread pass([&] {
        service.pass(t0 + 300s);  // SMART is due again, and smartctl hangs
        done = true;
    });
    bool seenEarly = false;
    for (int i = 0; i < 2000 && !seenEarly; ++i) {
        // Counts only while the pass is unfinished. Finding the UPS warning after the pass had
        // ended would not show that it was written early.
        seenEarly = !done && slurp(file).find("UPS_WORKING=2\n") != std::string::npos;
        std::this_thread::sleep_for(10ms);
    }
    // Must come before the join, which would otherwise wait for the tool timeout. The checks
    // follow the join because destroying a thread that is still joinable ends the program.
    dir.write("release", "");
    pass.join();
    EXPECT_TRUE(seenEarly) << "the UPS warning waited for smartctl";
    EXPECT_NE(slurp(file).find("UPS_WORKING=2\n"), std::string::npos);
    EXPECT_NE(slurp(file).find("IPC_HARDDISK=1\n"), std::string::npos);
}

}  // namespace
}  // namespace ver2::monitor
