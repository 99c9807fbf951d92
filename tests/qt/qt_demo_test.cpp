// SPDX-License-Identifier: Apache-2.0
// `ver2 demo` without a display: the service writes each scenario and the panel shows it in a
// screenshot of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/TestFiles.h"

extern char** environ;

namespace ver2::test {
namespace {

namespace fs = std::filesystem;

TEST(DemoCommandTest, WritesOneScreenshotPerScenarioShowingWhatTheServiceWrote) {
    TempDir dir;
    const std::string out = dir.str() + "/out.txt";
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
        "-u XDG_RUNTIME_DIR " +
        shellQuoted(VER2_BIN_DIR "/ver2") + " demo --simulate --shots " +
        shellQuoted(dir.str() + "/shots") + " >" + shellQuoted(out) + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string said = slurp(out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    for (const char* noise : {"QStandardPaths", "propagateSizeHints"})
        EXPECT_EQ(said.find(noise), std::string::npos) << "nothing a user cannot act on: " << said;

    const auto shot = [&](const char* name) {
        const std::string path = dir.str() + "/shots/ver2-" + name + ".png";
        EXPECT_NE(said.find(path), std::string::npos) << "names " << path;
        return QImage(QString::fromStdString(path));
    };
    // The fans' field (DiagPic(2) at 175, 298 in the large layout): grey when healthy, red
    // when the fan failed, and grey again once the file went stale.
    const QPoint fanField(177, 300);
    EXPECT_EQ(shot("healthy").pixelColor(fanField), QColor(192, 192, 192));
    EXPECT_EQ(shot("fan-failure").pixelColor(fanField), QColor(255, 0, 0));
    EXPECT_EQ(shot("stale").pixelColor(fanField), QColor(192, 192, 192));
    for (const char* name : {"overheating", "ups-on-battery", "disk-failing", "many-messages"})
        EXPECT_EQ(shot(name).size(), QSize(1280, 765)) << name;
}

// The window mode on Qt's minimal platform, which shows the window nowhere and needs no display
// (DISPLAY is set only so that the demo chooses its window): SIGTERM and SIGINT end the demo as
// closing the window does, with the monitor stopped and every directory it made removed, and
// then by that signal, as the caller expects of a stopped program.
TEST(DemoCommandTest, SigtermAndSigintStopTheMonitorAndRemoveTheValuesDirectory) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir tmp, logs;
        std::vector<std::string> env{"TMPDIR=" + tmp.str(), "DISPLAY=:0",
                                     "QT_QPA_PLATFORM=minimal"};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string kv = *e;
            const std::string name = kv.substr(0, kv.find('='));
            if (name != "TMPDIR" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
                name != "QT_QPA_PLATFORM" && name != "XDG_RUNTIME_DIR")
                env.push_back(kv);
        }
        std::vector<char*> envp;
        for (std::string& kv : env) envp.push_back(kv.data());
        envp.push_back(nullptr);
        const std::string program = std::string(VER2_BIN_DIR) + "/ver2";
        std::vector<std::string> args{program, "demo", "--simulate"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string out = logs.str() + "/out", err = logs.str() + "/err";
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGINT);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);

        // Running: the monitor has written the values file in the demo's directory.
        fs::path valuesDir;
        for (int k = 0; k < 600 && valuesDir.empty(); ++k) {
            for (const auto& entry : fs::directory_iterator(tmp.path()))
                if (entry.path().filename().string().rfind("ver2-demo-", 0) == 0 &&
                    fs::exists(entry.path() / "MBDiagValues.ini"))
                    valuesDir = entry.path();
            if (valuesDir.empty()) usleep(50 * 1000);
        }
        ASSERT_FALSE(valuesDir.empty()) << slurp(err);

        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(fs::exists(valuesDir));
        EXPECT_TRUE(fs::is_empty(tmp.path())) << "nothing else left behind either";
        // No process still names the values directory (the monitor was stopped, not orphaned).
        for (const auto& proc : fs::directory_iterator("/proc")) {
            const std::string cmdline = slurp(proc.path() / "cmdline");
            EXPECT_EQ(cmdline.find(valuesDir.string()), std::string::npos) << proc.path();
        }
        EXPECT_NE(slurp(out).find("ver2 demo: values file"), std::string::npos);
        for (const char* noise : {"QStandardPaths", "propagateSizeHints"})
            EXPECT_EQ(slurp(err).find(noise), std::string::npos) << slurp(err);
    }
}

}  // namespace
}  // namespace ver2::test
