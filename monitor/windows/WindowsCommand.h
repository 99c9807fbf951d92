// SPDX-License-Identifier: Apache-2.0
#pragma once
// The command ver2-monitor.exe: the options of the Linux command that make sense on Windows,
// and --service, by which the service control manager starts it.
#include <string>
#include <vector>

namespace ver2::monitor {

int windowsMonitorCommand(const std::vector<std::string>& args);  // UTF-8, args[0] the program

}  // namespace ver2::monitor
