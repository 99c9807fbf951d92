// SPDX-License-Identifier: Apache-2.0
#pragma once
// The optional outside tool smartctl, for disk health. It runs as a plain child process (no
// shell), only when installed, in its own process group, and the whole group is killed when it
// takes longer than the time limit. (Network UPS Tools are asked through their client library:
// monitor/Nut.h.)
#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "monitor/Config.h"
#include "monitor/Reading.h"

namespace ver2::monitor {

struct ToolResult {
    bool started = false;
    bool timedOut = false;  // killed at the deadline (or because the service is stopping)
    int exitCode = -1;      // -1 when killed or not started
    std::string output;     // standard output; standard error is discarded
};

// The full path of an executable found on PATH, or nothing.
std::optional<std::string> findOnPath(const std::string& name);
// Runs argv[0] (a path) with the arguments; waits at most `limit`, then kills its process group.
ToolResult runTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit);
// Runs several tools at the same time, all ending by `deadline`: a slow one costs the others
// nothing. A pending SIGTERM or SIGINT (the service is stopping) ends them all at once. When a
// tool exits, whatever it left running in its process group is killed as well.
std::vector<ToolResult> runTools(const std::vector<std::vector<std::string>>& argvs,
                                 std::chrono::steady_clock::time_point deadline);

// Reading of one disk from `smartctl --json -H` output; nothing when the output has no health
// verdict (disk asleep, no permission, no SMART). Output whose fields are not of the types
// smartctl writes gives no verdict either, and `problem` says which field it was.
std::optional<Reading> parseSmart(const std::string& json, const std::string& disk,
                                  std::string* problem = nullptr);

// A verdict older than this many SMART intervals is no current answer.
inline constexpr int kSmartStaleIntervals = 3;

class ToolSource {
  public:
    // `log` receives problems with a tool's output, each once until it clears.
    ToolSource(std::string sysfsRoot, const Config& config, std::ostream* log = nullptr)
        : root_(std::move(sysfsRoot)), config_(config), log_(log) {}
    // SMART is asked at most every `smartInterval` seconds, measured from `now`. All disks are
    // asked at the same time and together take at most `toolTimeout` seconds.
    void collect(Snapshot& out, std::chrono::steady_clock::time_point now);

  private:
    struct Verdict {
        Reading reading;
        std::chrono::steady_clock::time_point when;
    };
    std::vector<std::string> diskNames() const;
    void report(const std::string& key, const std::string& text);
    std::string root_;
    const Config& config_;
    std::ostream* log_;
    std::optional<std::chrono::steady_clock::time_point> lastSmart_;
    std::map<std::string, Verdict> diskCache_;     // last verdict per disk, kept while it sleeps
    std::set<std::string> seenDisks_;              // disks that gave a verdict at some time
    std::map<std::string, std::string> reported_;  // disk -> problem last written to the log
};

}  // namespace ver2::monitor
