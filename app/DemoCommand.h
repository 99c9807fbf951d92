// SPDX-License-Identifier: Apache-2.0
#pragma once
// `ver2 demo`: the monitoring service and the panel together. The service writes the values
// file from the machine's own sensors (or, without any, cycles through its simulated
// scenarios); the panel shows it in a window, or without a display as a series of screenshots.
#include <string>

#include "app/Command.h"

namespace ver2 {

struct DemoOptions {
    std::string base;       // base of the pictures; empty: the installed or source sample
    std::string shotsDir;   // where screenshots go without a display; empty: a new temp dir
    int dwellSeconds = 8;   // window: how long each simulated scenario stays
    bool simulate = false;  // use the scenarios even where real sensors exist
};

// Adds `demo` with its options (--base, --shots, --dwell, --simulate) to the program's line.
Command addDemoCommand(CLI::App& app);

int runDemo(const DemoOptions& options);

}  // namespace ver2
