// SPDX-License-Identifier: Apache-2.0
#include "monitor/Nut.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <upsclient.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "monitor/Evaluator.h"
#include "tests/TestFiles.h"

extern char** environ;

namespace ver2::monitor {
namespace {

using namespace std::chrono_literals;
using ver2::test::ScopedEnv;
using ver2::test::TempDir;

std::string texts(const ValuesContent& v) {
    std::string s;
    for (const Message& m : v.messages) s += std::to_string(m.symbol) + m.text + "\n";
    return s;
}

const struct {
    const char* status;
    const char* charge;  // empty: not reported
    int level;
    const char* messages;
} kStates[] = {
    {"OL CHRG", "100", kOk, ""},
    {"OB DISCHRG", "47", kWarning, "1UPS: on battery, 47 %, minimum 50 %\n"},
    {"OB LB", "9", kFailure, "2UPS: battery low, on battery, 9 %, minimum 20 %\n"},
    {"OL RB", "100", kOk, "4UPS: battery needs replacement\n"},
    {"FSD OB LB", "", kFailure, "2UPS: forced shutdown, battery low, on battery\n"},
    {"OFF", "100", kFailure, "2UPS: off, 100 %\n"},
    {"OL OVER", "100", kWarning, "1UPS: overload, 100 %\n"},
    {"OL BYPASS", "100", kWarning, "1UPS: on bypass, 100 %\n"},
    {"OL ALARM", "100", kWarning, "1UPS: alarm (Fan failure), 100 %\n"},
    {"OL", "nan", kWarning, "1UPS: battery.charge 'nan' is no charge\n"},
    // Only a state known to be fine is fine; the warning names the status.
    {"", "100", kWarning, "1UPS: empty status, 100 %\n"},
    {"CHRG", "100", kWarning, "1UPS: status CHRG is neither on line nor on battery, 100 %\n"},
    {"OL SMOKE", "100", kWarning, "1UPS: unknown status SMOKE (OL SMOKE), 100 %\n"},
    {"SMOKE", "100", kWarning, "1UPS: unknown status SMOKE, 100 %\n"},
    {"NOCOMM", "100", kWarning, "1UPS: no communication with the UPS\n"},
    {"OL TRIM", "100", kOk, ""},
    {"WAIT", "", kWarning, "1UPS: gives no current data\n"},
};

TEST(Nut, EveryUpsStatusFlagGivesItsLevel) {
    const Config config;
    for (const auto& s : kStates) {
        std::map<std::string, std::string> vars{{"ups.status", s.status},
                                                {"ups.alarm", "Fan failure"}};
        if (*s.charge) vars["battery.charge"] = s.charge;
        Snapshot snap;
        auto r = upsReading(vars, "ups", config, snap.notices);
        ASSERT_TRUE(r) << s.status;
        snap.readings.push_back(*r);
        const ValuesContent v = Evaluator().evaluate(snap);
        EXPECT_EQ(v.status[int(Item::Ups)], s.level) << s.status;
        EXPECT_EQ(texts(v), s.messages) << s.status;
    }
    std::vector<Notice> notices;
    EXPECT_FALSE(upsReading({{"battery.charge", "50"}}, "ups", config, notices));
}

// The names NUT's own clients take, split as libupsclient splits them; where libupsclient reads
// a name that says no UPS or host, or a port followed by other characters, the name is an error
// here.
const struct {
    const char* name;
    bool ok;
    const char *ups, *host;
    uint16_t port;
    bool asLibupsclient;  // libupsclient gives the same (both fail, or the same parts)
} kNames[] = {
    {"ups", true, "ups", "localhost", 3493, true},
    {"ups@host", true, "ups", "host", 3493, true},
    {"ups@10.0.0.5:3494", true, "ups", "10.0.0.5", 3494, true},
    {"ups@[::1]:3494", true, "ups", "::1", 3494, true},
    {"ups@[fe80::1]", true, "ups", "fe80::1", 3493, true},
    {"ups@h:65535", true, "ups", "h", 65535, true},
    {"ups:1@h", true, "ups:1", "h", 3493, true},
    {"", false, "", "", 0, true},
    {"ups@", false, "", "", 0, true},
    {"ups@host:", false, "", "", 0, true},
    {"ups@host:0", false, "", "", 0, true},
    {"ups@host:65536", false, "", "", 0, true},
    {"ups@host:99999", false, "", "", 0, true},
    {"ups@[::1", false, "", "", 0, true},
    {"@host", false, "", "", 0, false},         // libupsclient: UPS "host" at host
    {"ups@:3494", false, "", "", 0, false},     // libupsclient: the host "3494"
    {"ups@host:12x", false, "", "", 0, false},  // libupsclient: port 12
    {"ups@[::1]x", false, "", "", 0, false},    // libupsclient: "x" ignored
};

TEST(Nut, UpsNamesSplitAsNutsOwnClientSplitsThem) {
    for (const auto& t : kNames) {
        const auto n = splitUpsName(t.name);
        ASSERT_EQ(n.has_value(), t.ok) << t.name;
        if (n) {
            EXPECT_EQ(n->ups, t.ups) << t.name;
            EXPECT_EQ(n->host, t.host) << t.name;
            EXPECT_EQ(n->port, t.port) << t.name;
        }
        char *ups = nullptr, *host = nullptr;
        uint16_t port = 0;
        const bool nutOk = upscli_splitname(t.name, &ups, &host, &port) == 0;
        if (t.asLibupsclient) {
            EXPECT_EQ(nutOk, t.ok) << t.name;
            if (nutOk && n) {
                EXPECT_EQ(ups, n->ups) << t.name;
                EXPECT_EQ(host, n->host) << t.name;
                EXPECT_EQ(port, n->port) << t.name;
            }
        } else {
            EXPECT_TRUE(nutOk) << t.name << ": libupsclient now refuses it too";
        }
        std::free(ups);
        std::free(host);
    }
}

// A socket listening on 127.0.0.1 at a free port (in `port`); -1 when none could be had.
int listening(uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A port on 127.0.0.1 that nothing listens on just now.
uint16_t freePort() {
    uint16_t port = 0;
    if (const int fd = listening(port); fd >= 0) close(fd);
    return port;
}

pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) kill(pid, SIGKILL), waitpid(pid, &status, 0);
}

// A real upsd from Debian's nut-server with the dummy-ups driver serving a UPS from a file.
class RealUpsd : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* p : {"/lib/nut/upsd", "/lib/nut/dummy-ups"})
            if (access(p, X_OK) != 0) GTEST_SKIP() << p << " is not installed (nut-server)";
        port = freePort();
        state("OL", "100");
        // Quoted, so that a TMPDIR with blanks or quotes holds.
        std::string device = "\"";
        for (char c : (dir.path() / "dummy.dev").string())
            device += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        device += "\"";
        dir.write("ups.conf",
                  "[dummy]\n  driver = dummy-ups\n  port = " + device + "\n  pollinterval = 1\n");
        dir.write("upsd.conf", "LISTEN 127.0.0.1 " + std::to_string(port) + "\nMAXAGE 1\n");
        dir.write("upsd.users", "");
        for (const char* f : {"ups.conf", "upsd.conf", "upsd.users"})
            chmod((dir.path() / f).c_str(), 0600);
        ScopedEnv conf("NUT_CONFPATH", dir.path().c_str()), st("NUT_STATEPATH", dir.path().c_str());
        std::vector<std::string> user;
        if (geteuid() == 0) user = {"-u", "root"};  // NUT refuses root without being told
        const auto with = [&user](std::vector<std::string> a) {
            a.insert(a.end(), user.begin(), user.end());
            return a;
        };
        driver = spawn(with({"/lib/nut/dummy-ups", "-a", "dummy", "-F"}), dir.path() / "log");
        // upsd finds the driver's socket at start; it also connects to one that comes later.
        for (int i = 0; i < 200 && !std::filesystem::exists(dir.path() / "dummy-ups-dummy"); ++i)
            usleep(10000);
        upsd = spawn(with({"/lib/nut/upsd", "-F"}), dir.path() / "log");
        ASSERT_GT(driver, 0);
        ASSERT_GT(upsd, 0);
        config.nut = "dummy@127.0.0.1:" + std::to_string(port);
        config.toolTimeout = 2;
    }
    void TearDown() override {
        stop(upsd);
        stop(driver);
    }
    // The driver re-reads its file only when the file's time in whole seconds changes, so each
    // state gets a time one second past the one before: two states written within the same
    // second would otherwise leave the driver on the first.
    void state(const std::string& status, const std::string& charge) {
        const std::filesystem::path next = dir.path() / "dummy.dev.new";
        dir.write("dummy.dev.new", "ups.status: " + status + "\nbattery.charge: " + charge + "\n");
        if (stamp == 0) stamp = time(nullptr);
        const timespec times[2] = {{++stamp, 0}, {stamp, 0}};
        utimensat(AT_FDCWD, next.c_str(), times, 0);
        std::filesystem::rename(next, dir.path() / "dummy.dev");
    }
    // Passes until the UPS reaches `level` (the driver reads its file once a second and needs a
    // few seconds to leave its start-up wait; on a loaded two-core machine much longer).
    // upsd hands the driver's variables on one by one, so a pass may see the new status beside
    // the old charge: wait for the whole expected state, not only its level.
    ValuesContent until(NutSource& source, Evaluator& evaluator, int level,
                        const std::string& messages = "") {
        ValuesContent v;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            Snapshot s;
            source.collect(s);
            v = evaluator.evaluate(s);
            if (v.status[int(Item::Ups)] == level && (messages.empty() || texts(v) == messages))
                break;
            std::this_thread::sleep_for(100ms);
        }
        return v;
    }

    TempDir dir;
    uint16_t port = 0;
    pid_t driver = -1, upsd = -1;
    time_t stamp = 0;  // the time of the driver's file, one second on per state
    Config config;
};

TEST_F(RealUpsd, FollowsTheUpsThroughItsStatesAndSaysWhenItsDataIsStale) {
    NutSource source(config, makeNutLink());
    Evaluator evaluator;
    ValuesContent v = until(source, evaluator, kOk);
    ASSERT_EQ(v.status[int(Item::Ups)], kOk) << texts(v) << source.found();
    EXPECT_EQ(v.charge, 100);
    EXPECT_EQ(source.found(), "NUT: dummy@127.0.0.1:" + std::to_string(port));

    state("OB DISCHRG", "60");
    v = until(source, evaluator, kWarning, "1UPS: on battery, 60 %\n");
    EXPECT_EQ(texts(v), "1UPS: on battery, 60 %\n");
    EXPECT_EQ(v.charge, 60);

    state("OB DISCHRG LB", "15");
    v = until(source, evaluator, kFailure, "2UPS: battery low, on battery, 15 %, minimum 20 %\n");
    EXPECT_EQ(texts(v), "2UPS: battery low, on battery, 15 %, minimum 20 %\n");

    state("OL CHRG RB", "80");
    v = until(source, evaluator, kOk, "4UPS: battery needs replacement\n");
    EXPECT_EQ(texts(v), "4UPS: battery needs replacement\n");

    kill(driver, SIGSTOP);  // the driver hangs: upsd calls its data stale after MAXAGE
    v = until(source, evaluator, kWarning, "1UPS: gives no current data\n");
    EXPECT_EQ(v.status[int(Item::Ups)], kWarning);
    EXPECT_EQ(texts(v), "1UPS: gives no current data\n");
    EXPECT_FALSE(v.charge);
}

// With `nut` empty the local upsd is found by itself; once its UPS has been seen, losing it is
// a warning that says what happened, not a UPS that silently leaves the file.
TEST_F(RealUpsd, AUpsFoundByItselfAndThenLostIsAWarningThatSaysWhy) {
    Config automatic = config;
    automatic.nut = "";
    NutSource source(automatic, makeNutLink(), port, 0s);  // looked for at every pass until found
    Evaluator evaluator;
    ValuesContent v = until(source, evaluator, kOk);
    ASSERT_EQ(v.status[int(Item::Ups)], kOk) << texts(v) << source.found();
    const std::string where = "localhost:" + std::to_string(port);
    EXPECT_EQ(source.found(), "NUT: dummy@" + where);
    stop(upsd);
    upsd = -1;
    for (int pass = 0; pass < 3; ++pass) {  // the kept connection, then every new try
        Snapshot s;
        source.collect(s);
        v = evaluator.evaluate(s);
        EXPECT_TRUE(source.present());
        EXPECT_EQ(v.status[int(Item::Ups)], kWarning);
        EXPECT_EQ(texts(v), "1UPS: no answer from upsd at " + where +
                                " (connection refused: upsd is not running there)\n");
    }
}

TEST(Nut, AServerThatNeverAnswersIsGivenUpAfterTheToolTimeout) {
    uint16_t port = 0;
    const int fd = listening(port);  // connections are taken by the kernel, never answered
    ASSERT_GE(fd, 0);
    Config config;
    config.toolTimeout = 1;
    config.nut = "ups@127.0.0.1:" + std::to_string(port);
    NutSource source(config, makeNutLink());
    Snapshot s;
    const auto t0 = std::chrono::steady_clock::now();
    source.collect(s);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 4s);  // bounded, not the 5 s default
    ASSERT_EQ(s.readings.size(), 1u);
    EXPECT_EQ(s.readings[0].flagLevel, kWarning);
    EXPECT_EQ(s.readings[0].flagText,
              "no answer from upsd at 127.0.0.1:" + std::to_string(port) + " within 1 s");
    close(fd);
}

// A server that is not upsd: it answers the variables' request with more lines than any UPS
// has. The source gives up at the cap rather than keep what it sends.
TEST(Nut, AnAnswerOfMoreLinesThanAnyUpsHasIsGivenUp) {
    uint16_t number = 0;
    const int fd = listening(number);
    ASSERT_GE(fd, 0);
    const std::string port = std::to_string(number);
    std::thread server([fd] {
        const int c = accept(fd, nullptr, nullptr);
        if (c < 0) return;
        char request[256];
        if (read(c, request, sizeof request) > 0) {
            std::string answer = "BEGIN LIST VAR ups\n";
            for (std::size_t i = 0; i <= NutSource::kMaxLines; ++i)
                answer += "VAR ups x." + std::to_string(i) + " \"1\"\n";
            answer += "VAR ups ups.status \"OL\"\nEND LIST VAR ups\n";
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t n = send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
        }
        close(c);
    });
    Config config;
    config.toolTimeout = 5;
    config.nut = "ups@127.0.0.1:" + port;
    Snapshot s;
    {
        NutSource source(config, makeNutLink());
        source.collect(s);
    }
    server.join();
    close(fd);
    ASSERT_EQ(s.readings.size(), 1u);
    EXPECT_EQ(s.readings[0].flagLevel, kWarning);
    EXPECT_EQ(s.readings[0].flagText,
              "no answer from upsd at 127.0.0.1:" + port + " (an answer of more than 4096 lines)");
}

TEST(Nut, NoLocalUpsdIsNoSourceAndNoMessage) {
    Config config;  // no [ups] nut: the local upsd, which is not running on this port
    config.nut = "";
    NutSource source(config, makeNutLink());
    Snapshot s;
    source.collect(s);
    if (source.present()) GTEST_SKIP() << "a upsd runs on this machine";
    EXPECT_TRUE(s.readings.empty());
    EXPECT_NE(source.found().find("no upsd at localhost:3493"), std::string::npos);
}

}  // namespace
}  // namespace ver2::monitor
