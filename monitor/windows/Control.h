// SPDX-License-Identifier: Apache-2.0
#pragma once
// The events by which the service control manager (or Ctrl+C in a console) reaches the
// service loop: stop ends the wait and any tool still running; reload reads the configuration
// again. Both are manual-reset events made at the first call.
#include "platform/windows/Win32.h"

namespace ver2::monitor {

HANDLE stopEvent();
HANDLE reloadEvent();

}  // namespace ver2::monitor
