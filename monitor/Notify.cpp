// SPDX-License-Identifier: Apache-2.0
#include "monitor/Notify.h"

#include <systemd/sd-daemon.h>

namespace ver2::monitor {

void notifyReady() {
    sd_notify(0, "READY=1");
}

}  // namespace ver2::monitor
