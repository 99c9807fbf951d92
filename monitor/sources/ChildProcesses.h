// SPDX-License-Identifier: Apache-2.0
#pragma once
// Outside programs run as plain child processes (no shell), each in its own process group; the
// whole group is killed when it takes longer than its time limit.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace ver2::monitor
