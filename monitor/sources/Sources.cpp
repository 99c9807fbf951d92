// SPDX-License-Identifier: Apache-2.0
// The table of sources the service walks. One row per kind of source.
#include "monitor/Nut.h"
#include "monitor/sources/Chips.h"
#include "monitor/sources/PowerSupplies.h"
#include "monitor/sources/Smart.h"
#include "monitor/sources/Source.h"

namespace ver2::monitor {

const std::vector<SourceKind>& machineSources() {
    static const std::vector<SourceKind> table = {
        {"sensor chips", makeChipSource},
        {"power supplies", makePowerSupplySource},
        {"SMART", makeSmartSource},
        {"NUT", makeNutSource},
    };
    return table;
}

}  // namespace ver2::monitor
