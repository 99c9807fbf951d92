// SPDX-License-Identifier: Apache-2.0
#pragma once
// The scroll bar component that pages the message list: a vertical Qt scroll bar inside a
// frame of the set thickness, its properties addressed by dispatch id, painted with a dark
// thumb on a light groove. The operator moves it with the mouse, or with the keyboard once it
// has focus (Tab; arrows, Page Up/Down, Home, End), only within 1..max(1, maximum - 7), a page
// being eight lines; each operator move raises notification 9 through the toolkit's delivery
// gate. Positions set by the panel stay exactly as set and raise nothing.
#include <QObject>
#include <functional>

#include "platform/ScrollBarComponent.h"
#include "platform/ScrollBarState.h"
#include "platform/qt/QtElement.h"

class QScrollBar;

namespace ver2 {

using DeliveryGate = std::function<void(std::function<void()>)>;

class QtScrollBar : public ElementOf<ScrollBarComponent, QtElement>, public ScrollBarState {
  public:
    QtScrollBar(const ElementDesign& design, const ScrollBarDesign& settings,
                const TwipsScale& scale, const DeliveryGate& gate, QWidget* parent);
    ~QtScrollBar() override;
    Variant getProperty(int32_t dispid) override;
    void setProperty(int32_t dispid, const Variant& value) override;
    void setNotification(Notification handler) override { notify_ = std::move(handler); }

    // The Qt scroll bar the operator moves (for hosts and tests that drive it).
    QScrollBar* slider() const;

  private:
    void showRange();  // the operator's range and the thumb, from maximum and position
    void operatorMoved(int value);

    const DeliveryGate& gate_;
    Notification notify_;
    bool programmatic_ = false;
    QMetaObject::Connection moved_;
};

}  // namespace ver2
