#pragma once
// The two optional outside tools: smartctl for disk health and upsc for Network UPS Tools.
// They run as plain child processes (no shell), only when installed, and are killed when they
// take longer than the time limit.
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
// Reading of one UPS from `upsc` output ("key: value" lines); a maintenance notice is added to
// `notices` when the UPS asks for a new battery.
std::optional<Reading> parseUpsc(const std::string& text, const std::string& ups,
                                 const Config& config, std::vector<Notice>& notices);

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
