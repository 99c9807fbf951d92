// SPDX-License-Identifier: Apache-2.0
#pragma once
// The scroll bar component that pages the message list, its properties addressed by dispatch
// id. The operator reaches only 1..max(1, maximum - 7), a page being eight lines; each operator
// move raises notification 9 through the toolkit's delivery gate. Positions set by the panel
// stay exactly as set and raise nothing.
#include <functional>

#include "platform/ScrollBarComponent.h"
#include "platform/ScrollBarState.h"
#include "platform/quick/QuickElement.h"

namespace ver2 {

class QuickScrollBarItem;
using QuickDeliveryGate = std::function<void(std::function<void()>)>;

class QuickScrollBar : public ElementOf<ScrollBarComponent, QuickElement>, public ScrollBarState {
  public:
    QuickScrollBar(const ElementDesign& design, const ScrollBarDesign& settings,
                   const TwipsScale& scale, const QuickDeliveryGate& gate, QQuickItem* parent);
    Variant getProperty(int32_t dispid) override;
    void setProperty(int32_t dispid, const Variant& value) override;
    void setNotification(Notification handler) override { notify_ = std::move(handler); }

    // The bar the operator moves, or nullptr once it is gone.
    QuickScrollBarItem* bar() const;

  private:
    void showRange();  // the operator's range and the thumb, from maximum and position
    void operatorMoved(int value);

    const QuickDeliveryGate& gate_;
    Notification notify_;
};

}  // namespace ver2
