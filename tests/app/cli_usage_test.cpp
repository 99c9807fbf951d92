// SPDX-License-Identifier: Apache-2.0
// Usage errors of the programs: one line that says what is wrong and how to go on, exit 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/TestFiles.h"

namespace ver2::test {
namespace {

struct UsageCase {
    std::string command;               // program and arguments
    std::vector<std::string> sayings;  // all of them in the one line on standard error
};

const std::vector<UsageCase> kUsageCases = {
    {"ver2", {"give a command", "run, gui, demo, show"}},
    {"ver2 nosuchcmd", {"unknown command \"nosuchcmd\"", "run, gui, demo, show", "--help"}},
    {"ver2 --frobnicate", {"unknown option \"--frobnicate\"", "run, gui, demo, show"}},
    {"ver2 show --frobnicate", {"ver2 show:", "--frobnicate", "ver2 show --help"}},
    {"ver2 show --cabinet many", {"ver2 show:", "--cabinet", "many"}},
    {"ver2 show --screen 12", {"ver2 show:", "WIDTHxHEIGHT"}},
    {"ver2 run a.ver2 b.ver2", {"ver2 run:", "b.ver2"}},
    {"ver2 run /nonexistent/script.ver2", {"cannot open script"}},
    {"ver2 gui --interval 0", {"ver2 gui:", "--interval", "1 to"}},
    {"ver2 demo --dwell soon", {"ver2 demo:", "--dwell"}},
    {"ver2-monitor --frobnicate", {"ver2-monitor:", "--frobnicate", "--help"}},
    {"ver2-monitor --interval 0", {"ver2-monitor:", "--interval"}},
    {"ver2-monitor --simulate nothing", {"ver2-monitor:", "--simulate", "healthy"}},
    {"ver2-monitor --once --out", {"ver2-monitor:", "--out"}},
};

TEST(Usage, EveryUsageErrorSaysWhatIsWrongInOneLineAndExitsWith2) {
    TempDir dir;
    const std::string err = dir.str() + "/stderr.txt";
    for (const UsageCase& c : kUsageCases) {
        SCOPED_TRACE(c.command);
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                                    shellQuoted(VER2_BIN_DIR) + "/" + c.command +
                                    " </dev/null >/dev/null 2>" + shellQuoted(err);
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        const std::string said = slurp(err);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        for (const std::string& s : c.sayings) EXPECT_NE(said.find(s), std::string::npos) << said;
    }
}

TEST(Usage, HelpIsNoErrorAndNamesTheCommands) {
    TempDir dir;
    const std::string out = dir.str() + "/stdout.txt";
    const std::string command =
        shellQuoted(VER2_BIN_DIR "/ver2") + " --help >" + shellQuoted(out) + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string said = slurp(out);
    for (const char* name : {"run", "gui", "demo", "show"})
        EXPECT_NE(said.find(name), std::string::npos) << said;
}

// What the program prints for `arguments`, run in `cwd` with `env` before it; the exit code
// in `status`.
std::string runIn(const TempDir& cwd, const std::string& env, const std::string& arguments,
                  int& status) {
    const std::string out = cwd.str() + "/stdout.txt";
    const std::string command = "cd " + shellQuoted(cwd.str()) + " && env -u TEMP -u TMP " + env +
                                " " + shellQuoted(VER2_BIN_DIR "/ver2") + " " + arguments + " >" +
                                shellQuoted(out) + " 2>/dev/null";
    const int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return slurp(out);
}

// Without --base the pictures are found where `ver2 gui` finds them, from any directory: only
// the values file (none here) is reported, no picture.
TEST(Show, WithoutBaseFindsThePicturesAsGuiDoes) {
    TempDir cwd;
    int status = 0;
    const std::string said =
        runIn(cwd, "Temp=" + shellQuoted(cwd.str() + "/none"), "show --json", status);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("V2 WerteLesen # 3"), std::string::npos) << said;
    EXPECT_EQ(said.find("BildInit Let"), std::string::npos) << said;
    EXPECT_EQ(said.find("BildShow Let"), std::string::npos) << said;
    EXPECT_NE(said.find("Kastrel"), std::string::npos) << said;
}

// A script saved by a Windows editor starts with a UTF-8 byte-order mark; its first line is
// still a command.
TEST(Run, AcceptsAScriptThatStartsWithAByteOrderMark) {
    TempDir cwd;
    cwd.write("bom.ver2", "\xEF\xBB\xBFput Temp 3\r\nget Temp\r\n");
    int status = 0;
    const std::string said = runIn(cwd, "", "run bom.ver2", status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "{\"get\":\"Temp\",\"value\":3}\n");
}

}  // namespace
}  // namespace ver2::test
