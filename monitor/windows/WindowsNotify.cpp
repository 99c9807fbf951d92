// SPDX-License-Identifier: Apache-2.0
// Windows: the service control manager learns that the service runs once the first values file
// is in place, as systemd does on Linux (monitor/Notify.cpp).
#include "monitor/Notify.h"
#include "monitor/windows/WindowsService.h"

namespace ver2::monitor {

void notifyReady() {
    reportRunning();
}

}  // namespace ver2::monitor
