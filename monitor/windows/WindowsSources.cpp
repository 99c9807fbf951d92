// SPDX-License-Identifier: Apache-2.0
// The table of sources of a Windows PC, in the order a pass asks them: the machine's own
// first, then the outside tool and server.
#include "monitor/Nut.h"
#include "monitor/sources/Source.h"
#include "monitor/windows/HardwareMonitor.h"
#include "monitor/windows/PowerStatus.h"
#include "monitor/windows/SmartCtl.h"
#include "monitor/windows/ThermalZones.h"

namespace ver2::monitor {

const std::vector<SourceKind>& machineSources() {
    static const std::vector<SourceKind> table = {
        {"power status", makePowerStatusSource},
        {"thermal zones", makeThermalZoneSource},
        {"hardware monitor", makeHardwareMonitorSource},
        {"SMART", makeSmartCtlSource},
        {"NUT", makeNutSource},
    };
    return table;
}

}  // namespace ver2::monitor
