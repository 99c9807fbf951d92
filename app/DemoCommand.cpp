// SPDX-License-Identifier: Apache-2.0
#include "app/DemoCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/DataDir.h"
#include "app/GuiCommand.h"
#include "app/QtRuntime.h"
#include "app/StopSignals.h"
#include "platform/ValuesFile.h"

namespace ver2 {

namespace fs = std::filesystem;

namespace {

// The scenarios shown one after the other when the machine has no sensors of its own.
const char* const kScenarios[] = {"healthy",      "fan-failure",   "overheating", "ups-on-battery",
                                  "disk-failing", "many-messages", "stale"};

fs::path monitorProgram() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path("ver2-monitor") : self.parent_path() / "ver2-monitor");
}

// Runs the monitor with the arguments; with `wait` until it ends (returning its exit status),
// otherwise in the background (returning its pid, or -1). The monitor ends with the demo, also
// when the demo itself is killed.
int spawnMonitor(const std::vector<std::string>& args, bool wait, bool quiet) {
    const std::string program = monitorProgram().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (!wait) return pid;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when one pass over the real sources finds at least one item to report.
bool machineHasSensors(const fs::path& probeDir) {
    if (spawnMonitor({"--once", "--out", probeDir.string()}, true, true) != 0) return false;
    std::ifstream in(probeDir / values::kFileName);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("IPC_", 0) == 0 || line.rfind("UPS_WORKING", 0) == 0) return true;
    return false;
}

bool hasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform).rfind("offscreen", 0) == 0) return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

fs::path makeTempDir(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// Stops what the demo started and removes what it made; after a stop signal the demo then ends
// by that signal.
int finish(int monitor, const fs::path& valuesDir, int status) {
    if (monitor > 0) {
        kill(monitor, SIGTERM);
        waitpid(monitor, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(valuesDir, ec);
    if (stop::received() != 0) {
        removeQtRuntime();
        stop::endBySignal();
    }
    return status;
}

}  // namespace

int runDemo(const DemoOptions& options) {
    // From here on SIGTERM and SIGINT only ask the demo to stop, so it can clean up.
    stop::install();
    const fs::path valuesDir = makeTempDir("ver2-demo");
    if (valuesDir.empty()) {
        std::cerr << "ver2 demo: cannot create a directory below " << fs::temp_directory_path()
                  << ": check that it is writable\n";
        return 1;
    }
    if (!fs::exists(monitorProgram())) {
        std::cerr << "ver2 demo: " << monitorProgram()
                  << " is missing: build it with scripts/setup.sh\n";
        return finish(0, valuesDir, 1);
    }
    // The panel finds the values file through "Temp", exactly like the service.
    setenv(values::kDirectoryVariable, valuesDir.c_str(), 1);
    const bool real = !options.simulate && machineHasSensors(valuesDir);
    std::cout << "ver2 demo: values file " << (valuesDir / values::kFileName).string() << ", "
              << (real ? "real sensors of this machine" : "simulated scenarios") << "\n";

    // Without a base of its own the demo shows the sample installation, version lines and all.
    GuiOptions gui;
    gui.base = options.base;
    if (gui.base.empty()) {
        const std::string examples = defaultExamplesDir();
        gui.base = examples + "/install/";
        setenv("VER2_DRIVE_C", (examples + "/drive-c").c_str(), 0);
    }

    std::error_code ec;
    if (hasDisplay()) {
        std::vector<std::string> args{"--out", valuesDir.string(), "--interval", "1"};
        if (!real) {
            args.insert(args.end(),
                        {"--simulate", "cycle", "--dwell", std::to_string(options.dwellSeconds)});
        }
        const int pid = spawnMonitor(args, false, false);
        if (pid < 0) {
            std::cerr << "ver2 demo: cannot start " << monitorProgram() << "\n";
            return finish(0, valuesDir, 1);
        }
        return finish(pid, valuesDir, runGui(gui));
    }

    // No display: one screenshot per scenario (or one of the real machine).
    const fs::path shots =
        options.shotsDir.empty() ? makeTempDir("ver2-shots") : fs::path(options.shotsDir);
    fs::create_directories(shots, ec);
    std::vector<std::string> names;
    if (real)
        names.push_back("this-machine");
    else
        names.assign(std::begin(kScenarios), std::end(kScenarios));
    int failures = 0;
    for (const std::string& name : names) {
        if (stop::received() != 0) break;
        std::vector<std::string> args{"--once", "--out", valuesDir.string()};
        if (!real) args.insert(args.end(), {"--simulate", name});
        if (spawnMonitor(args, true, true) != 0) {
            std::cerr << "ver2 demo: the monitor could not write the " << name << " values\n";
            ++failures;
            continue;
        }
        const fs::path png = shots / ("ver2-" + name + ".png");
        std::string error;
        if (!writeScreenshot(gui, png.string(), error)) {
            std::cerr << "ver2 demo: " << error << "\n";
            ++failures;
            continue;
        }
        std::cout << png.string() << "\n";
    }
    return finish(0, valuesDir, failures == 0 ? 0 : 1);
}

}  // namespace ver2
