// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickScrollBar.h"

namespace ver2 {

// Creates the item under `parent` and hands it to ScrollBarCore together with the design, the
// scale and the gate.
QuickScrollBar::QuickScrollBar(const ElementDesign& d, const ScrollBarDesign& s,
                               const TwipsScale& scale, const DeliveryGate& gate,
                               QQuickItem* parent)
    : ScrollBarCore(d, s, scale, gate, new QuickScrollBarItem(parent)) {}

}  // namespace ver2
