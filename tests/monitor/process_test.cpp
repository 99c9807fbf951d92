// SPDX-License-Identifier: Apache-2.0
// The service as a process: signals, a second instance, its directory, hanging tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/TestFiles.h"

extern char** environ;

namespace ver2::monitor {
namespace {

using ver2::test::slurp;

using namespace std::chrono_literals;
using ver2::test::shellQuoted;
using ver2::test::TempDir;

// ver2-monitor started with `args`, stderr into a file, PATH as given.
class Monitor {
  public:
    // Starts the program with posix_spawn and returns without waiting for it, so a test has to
    // poll the log or the values file before it relies on anything the process does. `args` is
    // taken by value because the program's path is put in front of it.
    Monitor(const TempDir& dir, std::vector<std::string> args, const std::string& path)
        : log_(dir.path() / ("stderr." + std::to_string(++count_))) {
        args.insert(args.begin(), VER2_BIN_DIR "/ver2-monitor");
        // argv and envp hold pointers into the strings of `args` and `env`, so neither vector may
        // change from here until the spawn. Both pointer lists end with a null pointer, as
        // posix_spawn requires.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child gets these two variables and nothing from the test's own environment, so the
        // tools it can find by name depend on `path` alone.
        std::vector<std::string> env = {"PATH=" + path, "LC_ALL=C"};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The redirections take effect in the child; the test's own descriptors stay as they are.
        // Standard output and stderr go to separate files, for example stderr.1.out and stderr.1,
        // so that a test can check each by itself.
        posix_spawn_file_actions_addopen(&actions, 1, (log_.string() + ".out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // posix_spawn returns an error number instead of setting errno. With pid_ at -1 the
        // destructor has nothing to kill.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Ends a process that a failed assertion left running. Once status_ is set the process has
    // been reaped and its number may belong to another one, so it must not be signalled again.
    ~Monitor() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string log() const { return slurp(log_); }
    std::string output() const { return slurp(log_.string() + ".out"); }
    // Waits up to `limit` for `what` to turn true.
    static bool until(const std::function<bool()>& what, std::chrono::seconds limit = 20s) {
        // The steady clock keeps the limit right even if the system time is changed during the
        // wait.
        for (const auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms))
            if (what()) return true;
        // One last look after the limit, for a condition that came true during the final sleep.
        return what();
    }
    // Searches the whole log since the start, so a text that was logged earlier matches at once.
    // To wait for a repeated message, count its occurrences, as refused() does below.
    bool logs(const std::string& text) const {
        return until([&] { return log().find(text) != std::string::npos; });
    }
    void signal(int sig) const { kill(pid_, sig); }
    // The exit status, or -1 when the process has not ended within `limit`.
    int exitStatus(std::chrono::seconds limit = 20s) {
        // The result of until() is not needed, since status_ tells whether the process ended.
        // WNOHANG makes waitpid return at once while the child still runs, which lets the limit
        // work.
        until(
            [&] {
                int st = 0;
                // A child can be reaped once. The saved status keeps later calls from waiting
                // again and gives them the same answer.
                if (!status_ && waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
                return status_.has_value();
            },
            limit);
        if (!status_) return -1;
        // Death by a signal is reported as a shell does it: SIGTERM, number 15, gives 143, which
        // cannot be mistaken for a clean exit with 0.
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
    }

  private:
    // Shared by all instances, so that two monitors in one directory, as in the second-instance
    // test, write to different logs.
    static inline int count_ = 0;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    // The raw status from waitpid, empty until exitStatus() has seen the process end.
    std::optional<int> status_;
};

// Gives each test a made-up sysfs tree, a config path and an output directory that is named but
// not created. The paths are built from `dir`, which must therefore stay the first member. The
// charge of 70 % is what the tests play against: warn_below = 50 gives UPS_WORKING=1, and 80 gives
// 2.
class MonitorProcess : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path out = dir.path() / "out";
    std::filesystem::path config = dir.path() / "monitor.ini";
    // Used as the whole PATH. It starts empty, so a test decides which tools exist by writing
    // scripts into it.
    std::string bin = (dir.path() / "bin").string();
    void SetUp() override {
        // A UPS at 70 % charge, on mains.
        dir.write("sys/class/power_supply/ups0/type", "UPS\n");
        dir.write("sys/class/power_supply/ups0/status", "Charging\n");
        dir.write("sys/class/power_supply/ups0/capacity", "70\n");
        std::filesystem::create_directories(bin);
    }
    std::string file() const { return slurp(out / "MBDiagValues.ini"); }
    // Returns at once if an earlier pass already wrote the text, so it shows a change only when
    // the value looked for differs from the one before.
    bool fileHas(const std::string& text) const {
        return Monitor::until([&] { return file().find(text) != std::string::npos; });
    }
    std::vector<std::string> args() const {
        return {"--config",   config.string(), "--out",
                out.string(), "--sysfs",       (dir.path() / "sys").string()};
    }
};

TEST_F(MonitorProcess, SighupReloadsTheConfigAndABrokenOneKeepsTheConfigInUse) {
    dir.write("monitor.ini", "[general]\ninterval = 1\n[ups]\nwarn_below = 50\n");
    Monitor m(dir, args(), bin);
    ASSERT_TRUE(fileHas("UPS_WORKING=1\n")) << m.log();
    dir.write("monitor.ini", "[general]\ninterval = 1\n[ups]\nwarn_below = 80\n");
    m.signal(SIGHUP);
    ASSERT_TRUE(m.logs("configuration reloaded from " + config.string())) << m.log();
    EXPECT_TRUE(fileHas("UPS_WORKING=2\n"));
    dir.write("monitor.ini", "[general]\ninterval = 1\n[ups]\nwarn_below = hot\n");
    m.signal(SIGHUP);
    ASSERT_TRUE(m.logs("has errors; the configuration in use is kept")) << m.log();
    EXPECT_NE(m.log().find(config.string() + ":4: warn_below: 'hot'"), std::string::npos);
    // Waiting with fileHas() would prove nothing here, as UPS_WORKING=2 is already in the file.
    // The sleep is longer than the interval of 1 s, so the check comes after a further pass.
    std::this_thread::sleep_for(1500ms);  // a pass with the kept configuration
    EXPECT_NE(file().find("UPS_WORKING=2\n"), std::string::npos);
    // The exit status of 0 shows that the signal is handled: the default action of SIGTERM would
    // give 143.
    m.signal(SIGTERM);
    EXPECT_EQ(m.exitStatus(), 0) << m.log();
}

// A reload applies the keys a start reads only once, too ([prometheus] textfile_dir), and
// refuses what a start refuses: a FIFO or a device in place of the file, an oversized file.
TEST_F(MonitorProcess, AReloadAppliesEveryKeyAndRefusesWhatAStartRefuses) {
    // Starts without a [prometheus] section, so ver2.prom can appear in `prom` only through the
    // reload.
    dir.write("monitor.ini", "[general]\ninterval = 1\n");
    Monitor m(dir, args(), bin);
    ASSERT_TRUE(fileHas("UPS_WORKING=1\n")) << m.log();
    const auto prom = dir.path() / "prom";
    std::filesystem::create_directories(prom);
    dir.write("monitor.ini", "[general]\ninterval = 1\n[prometheus]\ntextfile_dir = " +
                                 prom.string() + "\n[ups]\nwarn_below = 80\n");
    m.signal(SIGHUP);
    ASSERT_TRUE(m.logs("configuration reloaded")) << m.log();
    EXPECT_TRUE(Monitor::until([&] { return std::filesystem::exists(prom / "ver2.prom"); }))
        << m.log();
    EXPECT_TRUE(fileHas("UPS_WORKING=2\n"));
    int kept = 0;
    // Sends SIGHUP and waits until the log holds as many refusals as were asked for so far. The
    // message is the same each time, so a plain search would find the previous one and return too
    // early. `why` follows the config path directly, hence its leading colon.
    const auto refused = [&](const std::string& why) {
        m.signal(SIGHUP);
        ++kept;
        EXPECT_TRUE(Monitor::until([&] {
            const std::string log = m.log();
            std::size_t n = 0;
            for (auto at = log.find("the configuration in use is kept"); at != std::string::npos;
                 at = log.find("the configuration in use is kept", at + 1))
                ++n;
            return n >= std::size_t(kept);
        })) << why
            << m.log();
        EXPECT_NE(m.log().find(config.string() + why), std::string::npos) << m.log();
    };
    std::filesystem::remove(config);
    // Opening a FIFO for reading blocks until a writer comes, so a service that simply opened it
    // would hang here.
    ASSERT_EQ(mkfifo(config.c_str(), 0644), 0);
    refused(": cannot be read (not a regular file)");
    std::filesystem::remove(config);
    // The path is a link this time, so the file type that counts is that of its target, a device
    // that can be read without end.
    std::filesystem::create_symlink("/dev/zero", config);
    refused(": cannot be read (not a regular file)");
    std::filesystem::remove(config);
    dir.write("monitor.ini", std::string(2 * 1024 * 1024, ';'));
    refused(": cannot be read (2097152 bytes");
    dir.write("monitor.ini", "[general]\ninterval = soon\n");
    refused(":2: interval: ");
    // A reload says what happens: the configuration in use is kept, not a default taken.
    EXPECT_EQ(m.log().find("using the built-in defaults"), std::string::npos) << m.log();
    EXPECT_EQ(m.log().find("keeping the default"), std::string::npos) << m.log();
    std::this_thread::sleep_for(1500ms);  // passes with the kept configuration
    EXPECT_NE(file().find("UPS_WORKING=2\n"), std::string::npos);
    // textfile_dir moved: the old ver2.prom goes, or a node exporter would export it on.
    const auto moved = dir.path() / "prom2";
    std::filesystem::create_directories(moved);
    // Both halves are checked in one condition because the new file and the removal of the old one
    // need not happen at the same moment.
    dir.write("monitor.ini", "[prometheus]\ntextfile_dir = " + moved.string() + "\n");
    m.signal(SIGHUP);
    EXPECT_TRUE(Monitor::until([&] {
        return std::filesystem::exists(moved / "ver2.prom") &&
               !std::filesystem::exists(prom / "ver2.prom");
    })) << m.log();
    m.signal(SIGTERM);
    EXPECT_EQ(m.exitStatus(), 0) << m.log();
}

TEST_F(MonitorProcess, AnIntervalLongerThanTheRewriteIsRefusedAndPrintNamesTheSmartHelper) {
    Monitor longer(dir, {"--once", "--interval", "900", "--out", out.string()}, bin);
    EXPECT_EQ(longer.exitStatus(), 2);
    EXPECT_NE(longer.log().find("--interval 900 is longer than refresh (300 s)"), std::string::npos)
        << longer.log();
    const auto smart = dir.path() / "smart";
    std::filesystem::create_directories(smart);
    Monitor print(dir,
                  {"--once", "--print", "--smart-dir", smart.string(), "--sysfs",
                   (dir.path() / "sys").string()},
                  bin);
    EXPECT_EQ(print.exitStatus(), 0) << print.log();
    EXPECT_NE(print.log().find("SMART (the ver2-smart helper's files in " + smart.string() + ")"),
              std::string::npos)
        << print.log();
    // One file for the one pass, and the sources listed once, whether it found any or not.
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(print.output(), "[MB_DIAG_CURRENT]"), 1u) << print.output();
    EXPECT_EQ(count(print.log(), "SMART (the ver2-smart"), 1u) << print.log();
}

TEST_F(MonitorProcess, StopsAtOnceWhileToolsHangAndLeavesNoneOfThemBehind) {
    for (const char* disk : {"sda", "sdb", "sdc"})
        dir.write(std::string("sys/block/") + disk + "/device/model", "X\n");
    const auto pids = dir.path() / "pids";
    // The script leaves the waiting to a child of its own and records that child's number. Killing
    // the script alone would leave the sleep running, which is what the test looks for. /bin/sleep
    // is given in full because PATH holds nothing but `bin`.
    const auto script = dir.write("bin/smartctl", "#!/bin/sh\n/bin/sleep 1000 &\necho $! >> " +
                                                      shellQuoted(pids.string()) + "\nwait\n");
    chmod(script.c_str(), 0755);
    // Far longer than the 12 s allowed for stopping, so the test cannot pass merely because the
    // tools ran into their timeout.
    dir.write("monitor.ini", "[general]\ntool_timeout = 60\n");
    Monitor m(dir, args(), bin);
    ASSERT_TRUE(Monitor::until([&] {  // all three disks are being asked
        const std::string p = slurp(pids);
        return std::count(p.begin(), p.end(), '\n') >= 3;
    }));
    const auto start = std::chrono::steady_clock::now();
    m.signal(SIGTERM);
    EXPECT_EQ(m.exitStatus(12s), 0) << m.log();  // well within the unit's TimeoutStopSec
    EXPECT_LT(std::chrono::steady_clock::now() - start, 12s);
    EXPECT_NE(file().find("UPS_WORKING=1\n"), std::string::npos);  // the pass still wrote
    std::istringstream in(slurp(pids));
    for (pid_t pid; in >> pid;)
        EXPECT_TRUE(Monitor::until(
            [pid] {
                // Signal 0 sends nothing and just tests whether the process exists. A killed
                // process that its parent has not yet reaped still exists, so state Z in its stat
                // line, as in "(sleep) Z", counts as gone too.
                return kill(pid, 0) != 0 || [pid] {
                    std::ifstream s("/proc/" + std::to_string(pid) + "/stat");
                    std::string l;
                    std::getline(s, l);
                    return l.find(") Z") != std::string::npos;
                }();
            },
            5s))
            << "sleep " << pid << " left behind";
}

TEST_F(MonitorProcess, ASecondInstanceAndAMissingParentAreRefusedBadConfigLinesAreNot) {
    dir.write("monitor.ini", "[general]\ninterval = 1\ncodepage = KLINGON-8\n");
    Monitor first(dir, args(), bin);
    ASSERT_TRUE(fileHas("UPS_WORKING=1\n")) << first.log();
    EXPECT_NE(first.log().find(config.string() + ":3: codepage: unknown code page 'KLINGON-8'"),
              std::string::npos)
        << first.log();
    // Started only after the first one has written its file, so the output directory is surely in
    // use by then.
    Monitor second(dir, args(), bin);
    EXPECT_EQ(second.exitStatus(), 2);
    EXPECT_NE(second.log().find("another ver2-monitor is already writing into " + out.string()),
              std::string::npos)
        << second.log();
    EXPECT_TRUE(fileHas("UPS_WORKING=1\n"));  // the first one's file is untouched
    first.signal(SIGTERM);
    EXPECT_EQ(first.exitStatus(), 0);

    // Two missing levels: `out` in the other tests lacks just the last one, which the service
    // makes itself. The final check shows that a refused start leaves no part of the path behind.
    const auto deep = dir.path() / "nonexistent" / "dir";
    Monitor missing(
        dir, {"--once", "--out", deep.string(), "--sysfs", (dir.path() / "sys").string()}, bin);
    EXPECT_EQ(missing.exitStatus(), 2);
    EXPECT_NE(missing.log().find("its parent directory does not exist"), std::string::npos)
        << missing.log();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nonexistent"));
}

}  // namespace
}  // namespace ver2::monitor
