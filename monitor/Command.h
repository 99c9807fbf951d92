// SPDX-License-Identifier: Apache-2.0
#pragma once
// The command `ver2-monitor`, options and all; the program's main() only calls it.

namespace ver2::monitor {

// Parses the command line, runs the service and returns the program's exit status.
int monitorCommand(int argc, char** argv);

}  // namespace ver2::monitor
