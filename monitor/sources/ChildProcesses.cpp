// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/ChildProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace ver2::monitor {

std::optional<std::string> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/sbin:/usr/bin:/sbin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

namespace {

struct Running {
    pid_t pid = -1;
    int fd = -1;  // read end of its standard output; -1 once at its end
    bool exited = false;
    int status = 0;
};

// Starts one tool in a process group of its own, stdout into a pipe, stdin and stderr on
// /dev/null, with the signal mask and dispositions a fresh program expects.
Running spawn(const std::vector<std::string>& argv) {
    Running r;
    int pipeFds[2];
    if (argv.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) return r;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The service blocks SIGTERM/SIGINT/SIGHUP to wait for them; the child must not inherit that.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, dflt;
    sigemptyset(&none);
    sigemptyset(&dflt);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&dflt, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setpgroup(&attr, 0);  // its own group: a timeout ends its children too
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawn(&r.pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        r.pid = -1;
        return r;
    }
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    r.fd = pipeFds[0];
    return r;
}

// True when the service has been asked to stop: SIGTERM/SIGINT are blocked and waiting.
bool stopPending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

// Reads what is there without blocking; false at the end of the output.
bool drain(Running& r, std::string& output) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(r.fd, buf, sizeof buf);
        if (n > 0) {
            if (output.size() < (1u << 20)) output.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        return false;
    }
}

}  // namespace

std::vector<ToolResult> runTools(const std::vector<std::vector<std::string>>& argvs,
                                 std::chrono::steady_clock::time_point deadline) {
    std::vector<ToolResult> results(argvs.size());
    std::vector<Running> running;
    for (const auto& argv : argvs) running.push_back(spawn(argv));
    for (std::size_t i = 0; i < running.size(); ++i) results[i].started = running[i].pid > 0;

    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::size_t> which;
        bool waiting = false;
        for (std::size_t i = 0; i < running.size(); ++i) {
            Running& r = running[i];
            if (r.pid <= 0 || r.exited) continue;
            // Exited (still a zombie, so its group id stays ours): take the rest of its output.
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(r.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == r.pid) {
                if (r.fd >= 0) drain(r, results[i].output);
                r.exited = true;
                continue;
            }
            waiting = true;
            if (r.fd >= 0) fds.push_back({r.fd, POLLIN, 0}), which.push_back(i);
        }
        if (!waiting) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stopPending()) {
            for (std::size_t i = 0; i < running.size(); ++i)
                if (running[i].pid > 0 && !running[i].exited) results[i].timedOut = true;
            break;
        }
        // Short slices: a stop request or a tool that exits with its output held open by a
        // child is noticed quickly.
        const int slice = static_cast<int>(std::min<long>(left.count(), 50));
        if (fds.empty()) {
            usleep(static_cast<useconds_t>(slice) * 1000);
            continue;
        }
        if (poll(fds.data(), fds.size(), slice) <= 0) continue;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (!fds[k].revents) continue;
            Running& r = running[which[k]];
            if (!drain(r, results[which[k]].output)) close(r.fd), r.fd = -1;
        }
    }
    for (std::size_t i = 0; i < running.size(); ++i) {
        Running& r = running[i];
        if (r.pid <= 0) continue;
        // The whole group: a shell script's "sleep" dies with it instead of being orphaned. The
        // leader is not reaped yet, so its pid (the group id) cannot have been reused.
        kill(-r.pid, SIGKILL);
        if (r.fd >= 0) close(r.fd);
        int status = 0;
        while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!results[i].timedOut && WIFEXITED(status)) results[i].exitCode = WEXITSTATUS(status);
    }
    return results;
}

ToolResult runTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    return runTools({argv}, std::chrono::steady_clock::now() + limit).front();
}

}  // namespace ver2::monitor
