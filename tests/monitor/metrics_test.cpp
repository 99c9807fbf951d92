// SPDX-License-Identifier: Apache-2.0
// ver2.prom: its content, its replacement on every pass, and text-file directories that are
// missing, read-only or full.
#include "monitor/Metrics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "monitor/Config.h"
#include "monitor/Service.h"
#include "monitor/Simulation.h"
#include "tests/TestFiles.h"

using namespace ver2::monitor;
using ver2::test::TempDir;

namespace {

using ver2::test::slurp;

// A final newline yields no extra element, but a blank line in the middle yields an empty string.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Names of the files in `dir`.
std::set<std::string> listing(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// The search restarts one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
int countOf(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (auto p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1))
        ++n;
    return n;
}

// One sample line as the renderer writes them, read character by character:
// ver2_<name>[{item|symbol|version="<value>"}] <number>, name and value in lower case letters,
// underscores (and in the value digits and dots).
bool isSampleLine(const std::string& l) {
    // strchr also finds the terminating zero of the set, so without the test for '\0' a zero byte
    // in a line would pass as a member of every set.
    const auto in = [](char c, const char* set) {
        return (c >= 'a' && c <= 'z') || (c != '\0' && std::strchr(set, c) != nullptr);
    };
    // The cursor that run and take share and move forward. The order of their calls below is the
    // grammar of the line.
    std::size_t i = 0;
    // Takes as many characters as it can and fails if there are none. It never has to step back,
    // because the '{', blank or quote that may follow is in none of the sets passed.
    const auto run = [&](const char* set) {
        const std::size_t from = i;
        while (i < l.size() && in(l[i], set)) ++i;
        return i > from;
    };
    // Moves the cursor only on a match, so several alternatives can be tried from the same place,
    // as the three label names are.
    const auto take = [&](std::string_view s) {
        if (l.compare(i, s.size(), s) != 0) return false;
        i += s.size();
        return true;
    };
    if (!take("ver2_") || !run("_")) return false;
    // The label block is optional: "ver2_ups_charge_ratio 0.35" goes straight on to the blank,
    // while after "ver2_messages" the cursor stands on '{'.
    if (take("{")) {
        if (!take("item=\"") && !take("symbol=\"") && !take("version=\"")) return false;
        if (!run("_0123456789.") || !take("\"}")) return false;
    }
    if (!take(" ")) return false;
    const std::size_t from = i;
    while (i < l.size() && ((l[i] >= '0' && l[i] <= '9') || l[i] == '.')) ++i;
    // At least one character of a number, and nothing after it: a sign, an exponent or trailing
    // text leaves the cursor short of the end and the line is refused.
    return i > from && i == l.size();
}

// Comparing the whole text also pins the order of families and samples, which does not follow the
// order of the messages passed in.
TEST(Metrics, RendersEveryFamilyWithHelpAndTypeAndOnlyItemsWithASource) {
    ValuesContent c;
    c.status[int(Item::Fans)] = kFailure;
    c.status[int(Item::Ups)] = kWarning;
    // A percentage here, a ratio in the file: 35 becomes 0.35.
    c.charge = 35;
    // One error, two warnings and one maintenance message give the counts 1, 2 and 1; information
    // has none and is still written, as 0.
    c.messages = {{kSymError, "Fan 2: 0 rpm"},
                  {kSymWarning, "UPS: on battery"},
                  {kSymWarning, "x"},
                  {kSymMaintenance, "CMOS battery"}};
    // A quarter of a second is exact in binary, so the expected .250 does not depend on rounding.
    const std::string text = renderMetrics(c, 1798000000.25);
    EXPECT_EQ(text,
              "# HELP ver2_item_status Evaluated status of a monitored item as the panel shows "
              "it: 1 ok, 2 warning, 3 failure. Items without a source have no series.\n"
              "# TYPE ver2_item_status gauge\n"
              "ver2_item_status{item=\"fans\"} 3\n"
              "ver2_item_status{item=\"ups\"} 2\n"
              "# HELP ver2_ups_charge_ratio State of charge of the UPS, 0 to 1.\n"
              "# TYPE ver2_ups_charge_ratio gauge\n"
              "ver2_ups_charge_ratio 0.35\n"
              "# HELP ver2_messages Messages in the values file, by symbol.\n"
              "# TYPE ver2_messages gauge\n"
              "ver2_messages{symbol=\"warning\"} 2\n"
              "ver2_messages{symbol=\"error\"} 1\n"
              "ver2_messages{symbol=\"information\"} 0\n"
              "ver2_messages{symbol=\"maintenance\"} 1\n"
              "# HELP ver2_last_pass_timestamp_seconds Time of the monitor's last pass, in "
              "seconds since the epoch.\n"
              "# TYPE ver2_last_pass_timestamp_seconds gauge\n"
              "ver2_last_pass_timestamp_seconds 1798000000.250\n"
              "# HELP ver2_build_info Version of ver2-monitor; the value is always 1.\n"
              "# TYPE ver2_build_info gauge\n"
              "ver2_build_info{version=\"" VER2_VERSION "\"} 1\n");

    // No source at all and no charge: the status family has no samples, no charge family.
    const std::string empty = renderMetrics(ValuesContent{}, 0);
    // The brace limits the search to samples, since the HELP and TYPE lines carry the family name
    // without one. The charge check below leaves it out, so there even those lines must be absent.
    EXPECT_EQ(empty.find("ver2_item_status{"), std::string::npos);
    EXPECT_EQ(empty.find("ver2_ups_charge_ratio"), std::string::npos);
    EXPECT_NE(empty.find("ver2_messages{symbol=\"error\"} 0\n"), std::string::npos);
}

// Whatever the messages say, every label value is one of a fixed set: texts that look like
// the exposition format themselves cannot add series or break a line.
TEST(Metrics, MessageTextsNeverReachTheFile) {
    ValuesContent c;
    c.status[int(Item::Temperature)] = kWarning;
    // The first text closes a label value, ends the line and adds a complete sample of its own.
    // The last message has a symbol that must not bring a fifth ver2_messages series.
    c.messages = {{kSymWarning, "t\"} 9\nver2_item_status{item=\"evil\"} 3"},
                  {kSymInfo, "Sensor chip it87 (platform/it87.2608) is no longer found"},
                  {7, "odd symbol"}};
    const std::string text = renderMetrics(c, 1);
    EXPECT_EQ(text.find("evil"), std::string::npos);
    EXPECT_EQ(text.find("it87"), std::string::npos);
    for (const std::string& l : lines(text)) {
        // On an empty line l[0] is the terminating zero, so the line is not skipped as a comment
        // and isSampleLine refuses it.
        if (l[0] == '#') continue;
        EXPECT_TRUE(isSampleLine(l)) << l;
    }
    EXPECT_EQ(countOf(text, "ver2_messages{"), 4);
}

// Values and metrics go to separate directories, so each can be checked alone. Services are locals
// of the test bodies and are destroyed before these members, so the streams and directories
// outlive them.
class Textfile : public ::testing::Test {
  protected:
    std::unique_ptr<Service> service(const std::string& scenario,
                                     const std::filesystem::path& textfile) {
        Options o;
        o.outDir = values.path();
        o.simulate = scenario;
        o.textfileDir = textfile;
        return std::make_unique<Service>(o, Config{}, out, err);
    }
    std::filesystem::path prom() const { return metrics.path() / kMetricsFileName; }
    TempDir values, metrics;
    std::ostringstream out, err;
    // Passes are given times counted from here instead of the real clock, so a test can jump
    // minutes ahead without sleeping.
    const Service::Clock::time_point t0{};
};

TEST_F(Textfile, EveryPassRenewsTheFileWhileTheValuesFileWaitsForAChange) {
    // A killed earlier run's temporary file is cleared away; other collectors' files stay.
    metrics.write(".ver2.prom.Ab12Cd", "ver2_item_status{item=\"fa");
    metrics.write("apt.prom", "apt_upgrades_pending 0\n");
    auto s = service("fan-failure", metrics.path());
    EXPECT_TRUE(s->pass(t0));
    const std::string first = slurp(prom());
    EXPECT_NE(first.find("ver2_item_status{item=\"fans\"} 3\n"), std::string::npos);
    EXPECT_NE(first.find("ver2_messages{symbol=\"error\"} 1\n"), std::string::npos);
    // The exact set shows both that the old temporary file is gone and that this pass left none of
    // its own.
    EXPECT_EQ(listing(metrics.path()), (std::set<std::string>{"apt.prom", "ver2.prom"}));

    // Two writes in quick succession could get the same file time; with the file aged by three
    // minutes, a renewal is sure to show as a later one.
    ver2::test::setAge(prom(), std::chrono::minutes(3));
    const auto before = std::filesystem::last_write_time(prom());
    EXPECT_FALSE(s->pass(t0 + std::chrono::seconds(5)));  // values unchanged: not rewritten
    EXPECT_GT(std::filesystem::last_write_time(prom()), before);
    // A collector running as another user must be able to read the file, hence read permission for
    // all.
    EXPECT_EQ(std::filesystem::status(prom()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    EXPECT_EQ(err.str(), "");
}

TEST_F(Textfile, TheStaleDemonstrationLeavesAnOldFileBehindLikeASilentMonitor) {
    auto s = service("stale", metrics.path());
    s->pass(t0);
    // File times are compared with their own clock, whose epoch need not be that of the system
    // clock.
    const auto age =
        std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(prom());
    EXPECT_GT(age, std::chrono::minutes(24));
    EXPECT_LT(age, std::chrono::minutes(26));
    const std::string first = slurp(prom());
    // The leading newline makes this match the sample only: in the HELP and TYPE lines the name
    // does not start the line.
    const std::string key = "\nver2_last_pass_timestamp_seconds ";
    const auto stamp = first.find(key);
    ASSERT_NE(stamp, std::string::npos);
    const double when = std::stod(first.substr(stamp + key.size()));
    // The time written inside must agree with the file's age: 25 * 60 = 1500 seconds ago, with 5
    // seconds allowed for the test itself.
    EXPECT_NEAR(when, static_cast<double>(time(nullptr)) - 25 * 60, 5);
    s->pass(t0 + std::chrono::seconds(5));
    EXPECT_EQ(slurp(prom()), first);
}

TEST_F(Textfile, AMissingDirectoryIsReportedOnceAndTheValuesFileIsStillWritten) {
    const auto dir = metrics.path() / "node-exporter";
    auto s = service("healthy", dir);
    // Passes at 0, 400 and 800 seconds all fail, yet the message below may appear only once.
    for (int i = 0; i < 3; ++i) s->pass(t0 + std::chrono::seconds(400 * i));
    EXPECT_TRUE(std::filesystem::exists(values.path() / kValuesFileName));
    EXPECT_EQ(countOf(err.str(), "ver2-monitor: cannot write " + (dir / "ver2.prom").string() +
                                     ": No such file or directory\n"),
              1)
        << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir));  // not created: it belongs to the exporter
    // The exporter is installed later: the next pass writes and says so once.
    std::filesystem::create_directory(dir);
    // The first of these passes reports the recovery, the second shows that the report is not
    // repeated.
    s->pass(t0 + std::chrono::seconds(2000));
    s->pass(t0 + std::chrono::seconds(2005));
    EXPECT_TRUE(std::filesystem::exists(dir / kMetricsFileName));
    EXPECT_EQ(countOf(err.str(), "writing " + (dir / "ver2.prom").string() + " again\n"), 1);
    // One line for the failure and one for the recovery; any further message from the monitor
    // would raise the count.
    EXPECT_EQ(countOf(err.str(), "ver2-monitor:"), 2) << err.str();
}

TEST_F(Textfile, OnceFailsWhenTheTextFileCannotBeWritten) {
    auto s = service("healthy", metrics.path() / "missing");
    // The result is 1 although the values file was written. The callback returns at once, so
    // nothing sleeps in it.
    EXPECT_EQ(s->run(true, [](std::chrono::seconds) { return true; }), 1);
    EXPECT_TRUE(std::filesystem::exists(values.path() / kValuesFileName));
    s.reset();  // one service at a time on a directory
    auto good = service("healthy", metrics.path());
    EXPECT_EQ(good->run(true, [](std::chrono::seconds) { return true; }), 0);
}

TEST(TextfileConfig, TheDirectoryComesFromThePrometheusSection) {
    const Config c = parseConfig("[prometheus]\ntextfile_dir = /var/lib/prometheus/node-exporter\n",
                                 "ver2-monitor.ini");
    EXPECT_TRUE(c.errors.empty());
    EXPECT_EQ(c.textfileDir, "/var/lib/prometheus/node-exporter");
    EXPECT_EQ(parseConfig("[general]\ninterval=5\n", "x").textfileDir, "");
}

// Read-only and full file systems, made real in a private mount namespace of a child process
// (a user namespace too, so that it needs no root). The child reports its findings on a pipe.
enum class Trouble { ReadOnly, Full };

// Returns an empty string on success, otherwise the step that failed. The calling process stays in
// the new namespaces, so this belongs in a forked child, which also has the single thread that
// CLONE_NEWUSER demands.
std::string enterPrivateTmpfs(const std::filesystem::path& dir, const char* options) {
    // Read before unshare: until the maps are written, the new user namespace would show the
    // overflow ids instead.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "unshare";
    const auto put = [](const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        const bool ok =
            fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        return ok;
    };
    // An unprivileged process may write gid_map only after setgroups is denied, so the order
    // matters. A map such as "0 1000 1" makes user 1000 outside root inside, for that one id.
    if (!put("/proc/self/setgroups", "deny") ||
        !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "id maps";
    // Takes every mount below / out of propagation, so that the tmpfs is seen in this namespace
    // alone.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "private";
    if (mount("ver2-test", dir.c_str(), "tmpfs", 0, options) != 0) return "tmpfs";
    return "";
}

// Runs in the child: a good pass, then the trouble, then three passes in it.
std::string troubledPasses(Trouble trouble, const std::filesystem::path& valuesDir,
                           const std::filesystem::path& dir) {
    // The tmpfs must be in place before the first pass, or it would hide the file written by it.
    // The "skip " prefix tells the parent that the machine cannot run the test, as opposed to a
    // finding.
    if (std::string why = enterPrivateTmpfs(dir, "size=64k"); !why.empty()) return "skip " + why;
    std::ostringstream out, err;
    Options o;
    o.outDir = valuesDir, o.simulate = "healthy", o.textfileDir = dir;
    Service s(o, Config{}, out, err);
    const Service::Clock::time_point t0{};
    s.pass(t0);
    const std::string good = slurp(dir / kMetricsFileName);
    if (good.find("ver2_build_info") == std::string::npos) return "no first file";
    std::string expectedError;
    if (trouble == Trouble::ReadOnly) {
        if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "skip remount";
        expectedError = ": Read-only file system\n";
    } else {
        // Flushing after each block brings the lack of space to light at once: the stream goes bad
        // and the next write ends the loop. At 64k there is room for at most 16 such blocks.
        std::ofstream filler(dir / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) filler.flush();
        expectedError = ": No space left on device\n";
    }
    for (int i = 1; i <= 3; ++i) s.pass(t0 + std::chrono::seconds(400 * i));
    std::string problems;
    if (slurp(dir / kMetricsFileName) != good) problems += "ver2.prom changed; ";
    for (const auto& name : listing(dir))
        if (name != "ver2.prom" && name != "filler") problems += "left behind: " + name + "; ";
    if (!std::filesystem::exists(valuesDir / kValuesFileName)) problems += "no values file; ";
    const std::string line =
        "ver2-monitor: cannot write " + (dir / "ver2.prom").string() + expectedError;
    // The expected line once, and no other line from the monitor: three failing passes make one
    // report.
    if (countOf(err.str(), line) != 1 || countOf(err.str(), "ver2-monitor:") != 1)
        problems += "stderr: " + err.str();
    return problems;
}

class TroubledDirectory : public ::testing::TestWithParam<Trouble> {};

TEST_P(TroubledDirectory, OldFileStaysWholeFailureReportedOnceValuesStillWritten) {
    TempDir values, mountPoint;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipeFds[0]);
        const std::string report = troubledPasses(GetParam(), values.path(), mountPoint.path());
        [[maybe_unused]] const ssize_t n = write(pipeFds[1], report.data(), report.size());
        // Leaves without running destructors or exit handlers, so the child neither removes the
        // parent's temporary directories nor flushes test output it inherited.
        _exit(0);
    }
    // While the parent held a write end itself, its read loop would never see the end of the pipe.
    close(pipeFds[1]);
    std::string report;
    char buf[512];
    // Reading to the end before waitpid keeps a child with a long report from blocking on a full
    // pipe.
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that crashed may have sent nothing, which would otherwise look like a report without
    // problems.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (report.rfind("skip ", 0) == 0)
        GTEST_SKIP() << "no private mount namespace here (" << report.substr(5) << ")";
    EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Metrics, TroubledDirectory,
                         ::testing::Values(Trouble::ReadOnly, Trouble::Full), [](const auto& info) {
                             return info.param == Trouble::ReadOnly ? "ReadOnly" : "Full";
                         });

}  // namespace
