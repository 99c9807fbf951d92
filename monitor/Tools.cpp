/*
 * Gets the health of the machine's disks from smartctl. When the SMART interval has passed,
 * collect() has disks() list the block devices and run the tool once for each of them under a time
 * limit; the JSON it prints is turned into a reading. The readings stay in diskCache_, from which
 * every pass is served, so passes in between start no process. A disk that gives no verdict this
 * time keeps its cached one.
 */
#include "monitor/Tools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

// POSIX leaves this declaration to the program; it hands the service's own environment to the
// child.
extern char** environ;

namespace ver2::monitor {

std::optional<std::string> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/sbin:/usr/bin:/sbin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry traditionally means the current directory; skipping it keeps the
        // lookup independent of where the service was started.
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        // The file type is checked too, because a directory can also pass the X_OK test.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// argv[0] must be a path, as from findOnPath(), since posix_spawn does not search PATH. `limit`
// covers the output and the exit together. The child is reaped before the return, so no zombie
// stays behind.
ToolResult runTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    ToolResult result;
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the tool; the copy that dup2 makes as its stdout
    // does not carry the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The service blocks SIGTERM/SIGINT to wait for them; the child must not inherit that.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, dflt;
    sigemptyset(&none);
    sigemptyset(&dflt);
    // An ignored signal stays ignored across exec, whatever the mask says, so these are also set
    // back to their default action.
    sigaddset(&dflt, SIGTERM);
    sigaddset(&dflt, SIGINT);
    sigaddset(&dflt, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's write end must go, or read() would never report the end of output after the
    // tool closes its own.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    for (;;) {
        // Worked out anew in each round, so a tool that trickles output cannot stretch the limit:
        // of 2000 ms, 500 are left after 1500.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;  // timeout is seen at the top
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) break;  // end of output
        // Beyond 1 MiB the output is still read but dropped, so that the tool does not block on a
        // full pipe.
        if (result.output.size() < (1u << 20)) result.output.append(buf, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    if (result.timedOut) kill(pid, SIGKILL);
    int status = 0;
    // After closing its output the tool normally exits at once; a tool that keeps running with
    // its output closed is killed at the deadline too.
    while (!result.timedOut && waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        usleep(10000);
    }
    // Reaps the killed child. Without a timeout the loop above has already done so, and `status`
    // holds its result.
    if (result.timedOut) waitpid(pid, &status, 0);
    if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// Parses without exceptions: empty, cut-off or non-JSON text gives nothing, as does a report
// without "smart_status". The caller then falls back on its cached reading.
std::optional<Reading> parseSmart(const std::string& text, const std::string& disk) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("smart_status")) return std::nullopt;
    Reading r;
    r.item = Item::HardDisk;
    r.id = "disk/" + disk;
    r.name = "Hard disk " + disk;
    // Only a higher level replaces the reason, so the first one at a level stays: after "8
    // reallocated sectors" another warning changes nothing, but a failure takes over.
    const auto verdict = [&r](int level, const std::string& why) {
        if (level > r.flagLevel) r.flagLevel = level, r.flagText = why;
    };
    // A missing "passed" counts as passed.
    if (!j["smart_status"].value("passed", true)) verdict(kFailure, "SMART health check failed");
    if (j.contains("ata_smart_attributes")) {
        for (const auto& a : j["ata_smart_attributes"].value("table", nlohmann::json::array())) {
            const long raw = a.contains("raw") ? a["raw"].value("value", 0L) : 0L;
            const int id = a.value("id", 0);
            // An attribute failing now outranks its raw count: attribute 5 with a raw value of 8
            // gives a failure here, and only a warning otherwise.
            if (a.value("when_failed", "") == "now")
                verdict(kFailure,
                        "SMART attribute " + a.value("name", std::to_string(id)) + " failing");
            else if ((id == 5 || id == 197) && raw > 0)
                verdict(kWarning,
                        std::to_string(raw) + (id == 5 ? " reallocated sectors"
                                                       : " sectors waiting for reallocation"));
        }
    }
    if (j.contains("nvme_smart_health_information_log")) {
        const auto& log = j["nvme_smart_health_information_log"];
        if (log.value("critical_warning", 0) != 0) verdict(kFailure, "NVMe critical warning");
        // The figure may exceed 100, so 104 is reported as such.
        if (const int used = log.value("percentage_used", 0); used >= 100)
            verdict(kWarning, "worn out (" + std::to_string(used) + " % of its rated life used)");
    }
    return r;
}

void ToolSource::disks() {
    const auto smartctl = findOnPath("smartctl");
    if (!smartctl) {
        // Without the tool no old verdict is kept, and the disks drop out of the readings.
        diskCache_.clear();
        return;
    }
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(root_) / "block", ec)) {
        const std::string n = e.path().filename().string();
        // Real disks have a device behind them; loop, ram and optical drives are not asked.
        if (!std::filesystem::exists(e.path() / "device") || n.rfind("sr", 0) == 0 ||
            n.rfind("fd", 0) == 0 || n.rfind("loop", 0) == 0 || n.rfind("ram", 0) == 0)
            continue;
        names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    // Built apart from the cache, so a disk that is gone disappears with the swap at the end.
    std::map<std::string, Reading> next;
    for (const std::string& n : names) {
        // "-n standby": a sleeping disk is not woken; it keeps its last verdict.
        const ToolResult t = runTool({*smartctl, "--json", "-n", "standby", "-H", "/dev/" + n},
                                     std::chrono::seconds(config_.toolTimeout));
        // The text alone decides, not the exit code, because smartctl also exits with a nonzero
        // status for disk trouble it has reported properly. A disk with neither a verdict nor a
        // cached one gives no reading.
        if (auto r = parseSmart(t.output, n))
            next[n] = std::move(*r);
        else if (diskCache_.count(n))
            next[n] = diskCache_[n];
    }
    diskCache_ = std::move(next);
}

void ToolSource::collect(Snapshot& out, std::chrono::steady_clock::time_point now) {
    if (!lastSmart_ || now - *lastSmart_ >= std::chrono::seconds(config_.smartInterval)) {
        // Set before the disks are asked, so the interval counts from the start of a round, and a
        // round without results is not repeated until the next one is due.
        lastSmart_ = now;
        disks();
    }
    for (const auto& [name, r] : diskCache_) out.readings.push_back(r);
}

}  // namespace ver2::monitor
