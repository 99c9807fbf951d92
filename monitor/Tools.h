#pragma once
// The optional outside tool smartctl, for disk health. It runs as a plain child process (no
// shell), only when installed, and is killed when it takes longer than the time limit. (Network
// UPS Tools are asked through their client library: monitor/Nut.h.)
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "monitor/Config.h"
#include "monitor/Reading.h"

namespace ver2::monitor {

struct ToolResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;   // -1 when killed or not started
    std::string output;  // standard output; standard error is discarded
};

// The full path of an executable found on PATH, or nothing.
std::optional<std::string> findOnPath(const std::string& name);
// Runs argv[0] (a path) with the arguments; waits at most `limit`, then kills it.
ToolResult runTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// Reading of one disk from `smartctl --json -H` output; nothing when the output has no health
// verdict (disk asleep, no permission, no SMART).
std::optional<Reading> parseSmart(const std::string& json, const std::string& disk);
class ToolSource {
  public:
    ToolSource(std::string sysfsRoot, const Config& config)
        : root_(std::move(sysfsRoot)), config_(config) {}
    // SMART is asked at most every `smartInterval` seconds, measured from `now`.
    void collect(Snapshot& out, std::chrono::steady_clock::time_point now);

  private:
    void disks();
    std::string root_;
    const Config& config_;
    std::optional<std::chrono::steady_clock::time_point> lastSmart_;
    std::map<std::string, Reading> diskCache_;  // last verdict per disk, kept while it sleeps
};

}  // namespace ver2::monitor
