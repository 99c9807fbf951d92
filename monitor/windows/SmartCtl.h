// SPDX-License-Identifier: Apache-2.0
#pragma once
// Disk health from smartctl for Windows (smartmontools): the drives `smartctl --scan --json`
// lists, each asked with `smartctl --json -n standby -H -A`, all at once and within
// `tool_timeout` seconds together, every `smart_interval` seconds. smartctl is looked for on
// PATH, then in %ProgramFiles%\smartmontools\bin. A drive listed that gives no verdict is a
// warning ("could not be read") once its last verdict is older than three SMART intervals.
#include <memory>
#include <string>
#include <vector>

#include "monitor/sources/Source.h"

namespace ver2::monitor {

struct ToolOutput {
    std::string output;
    bool timedOut = false;
};

// Runs every command line at the same time, without a console window, stdin and stderr on
// NUL, each in a job object that is closed at `deadline` or when the stop event is set, which
// ends the tool and whatever it started.
std::vector<ToolOutput> runTools(const std::vector<std::wstring>& commandLines,
                                 std::chrono::milliseconds deadline);

std::unique_ptr<Source> makeSmartCtlSource(const SourceSetting& setting);

}  // namespace ver2::monitor
