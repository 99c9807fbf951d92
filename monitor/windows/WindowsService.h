// SPDX-License-Identifier: Apache-2.0
#pragma once
// The shell of ver2-monitor.exe under the service control manager (service name
// "ver2-monitor"): start pending until the first values file is written, then running; stop
// and shutdown end the loop at once (a tool still running is ended); SERVICE_CONTROL_PARAMCHANGE
// (`sc control ver2-monitor paramchange`) reads the configuration again. Pause and continue
// are not offered: a paused monitor would leave a file that looks current for 20 minutes.
#include <functional>
#include <string>

namespace ver2::monitor {

inline constexpr const wchar_t* kServiceName = L"ver2-monitor";

// Runs `body` as the service's work and returns when the service has stopped; false when the
// process was not started by the service control manager.
bool runService(const std::function<int()>& body);

// Tells the manager the service runs (the first file is in place); no-op in a console.
void reportRunning();

// Removes every privilege of the process's token but SeChangeNotifyPrivilege (traversing
// directories): the sources need none. Returns an error text, empty on success.
std::string dropPrivileges();

}  // namespace ver2::monitor
