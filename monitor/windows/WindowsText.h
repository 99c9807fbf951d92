// SPDX-License-Identifier: Apache-2.0
#pragma once
// Texts of the system's errors for the Windows parts of the monitor.
#include <string>

namespace ver2::monitor {

// "WHAT: the system's text of `code`" (default: the calling thread's last error).
std::string systemError(const std::string& what, unsigned long code);
std::string systemError(const std::string& what);

}  // namespace ver2::monitor
