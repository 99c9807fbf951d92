// SPDX-License-Identifier: Apache-2.0
#include "bench/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts a program with its output silenced, then reads its CPU time and memory from /proc under
// its process id. The id is the only state: it is set by the spawn and goes back to -1 once the
// child has been waited for, which running() and stop() both do.
extern char** environ;

namespace ver2::bench {

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             int keepFd) {
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        // Variables that `env` overrides are left out here, so that the child does not get two
        // entries of one name.
        if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    // envp and args point into the strings of envText and argText, so both vectors must be
    // complete before this and outlive the spawn.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = argv;
    for (std::string& a : argText) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child finds the descriptor as number 3, whatever its number is here; a negative keepFd
    // passes none.
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    // posix_spawn does not search PATH, so argv[0] has to be a path. Errors come back as the
    // return value, not in errno.
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
}

Child::~Child() {
    stop();
}

bool Child::running() {
    if (pid_ < 0) return false;
    int status = 0;
    // A successful waitpid reaps the child and frees its id for reuse, so the id is forgotten at
    // once and stop() cannot signal a stranger.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int64_t Child::cpuNs() const {
    return threadsCpuNs(pid_);
}

int64_t threadsCpuNs(pid_t pid) {
    // schedstat: the time each thread ran, in ns (the tick-based times of stat are too coarse
    // for a process that sleeps nearly all the time).
    int64_t total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return -1;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream f(dir + "/" + e->d_name + "/schedstat");
        int64_t ran = 0;
        if (f >> ran) total += ran;
    }
    ::closedir(d);
    return total;
}

int64_t Child::childrenCpuNs() const {
    // stat fields 16 and 17: user and system time of the children waited for, in clock ticks.
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The program name in field 2 stands in parentheses and may itself hold blanks or parentheses,
    // so counting starts after the last one.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    int64_t cutime = 0, cstime = 0;
    // The text after ") " begins with field 3, hence the start at 3.
    for (int n = 3; n <= 17 && rest >> field; ++n) {
        if (n == 16) cutime = std::stoll(field);
        if (n == 17) cstime = std::stoll(field);
    }
    // At 100 ticks a second one tick is 10,000,000 ns, so 3 + 1 ticks give 40 ms.
    return (cutime + cstime) * (1'000'000'000 / ::sysconf(_SC_CLK_TCK));
}

long Child::residentKib() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void Child::stop() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    // 100 polls of 10 ms give the child about a second to end by itself before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace ver2::bench
