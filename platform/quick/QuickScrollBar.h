// SPDX-License-Identifier: Apache-2.0
#pragma once
// The scroll bar component as a Qt Quick item (ScrollBarCore.h), on a QuickScrollBarItem.
#include "platform/qtgui/ScrollBarCore.h"
#include "platform/quick/QuickElement.h"
#include "platform/quick/QuickScrollBarItem.h"

namespace ver2 {

class QuickScrollBar : public ScrollBarCore<QuickElement, QuickScrollBarItem> {
  public:
    QuickScrollBar(const ElementDesign& design, const ScrollBarDesign& settings,
                   const TwipsScale& scale, const DeliveryGate& gate, QQuickItem* parent);

    // The bar the operator moves, or nullptr once it is gone.
    QuickScrollBarItem* bar() const { return static_cast<QuickScrollBarItem*>(item()); }
};

}  // namespace ver2
