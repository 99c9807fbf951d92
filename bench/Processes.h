// SPDX-License-Identifier: Apache-2.0
#pragma once
// Programs measured from outside: started with posix_spawn, watched through /proc, stopped by
// their process id.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ver2::bench {

// CPU time of all threads of process `pid` so far (user and system), in ns; -1 when gone.
int64_t threadsCpuNs(pid_t pid);

// One started program; stopped (SIGTERM, then SIGKILL after a second) when destroyed.
class Child {
  public:
    // `env` entries are set in the child on top of this process's environment; standard
    // output and error go to /dev/null. Throws std::runtime_error when it cannot start.
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          int keepFd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // CPU time of all its threads so far (user and system), in ns.
    int64_t cpuNs() const;
    // CPU time of its ended children (the tools it ran), in ns, at clock-tick resolution.
    int64_t childrenCpuNs() const;
    // Resident memory now (VmRSS), in KiB.
    long residentKib() const;
    void stop();

  private:
    pid_t pid_ = -1;
};

using SteadyClock = std::chrono::steady_clock;

}  // namespace ver2::bench
