// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every Qt Quick element adds to its state: the item that shows it, at its pixel geometry
// (ElementView.h), so the Quick panel is laid out exactly as the widget one is.
#include <QQuickItem>

#include "platform/qtgui/ElementView.h"

namespace ver2 {

class QuickElement : public ElementView<QQuickItem> {
  public:
    // The item, or nullptr once it was destroyed with its scene.
    QQuickItem* item() const { return object(); }

  protected:
    // Places the item where the state says; the item is named after the element ("DiagPic3",
    // "BatterieProz") so hosts and tests find it with findChild.
    QuickElement(const ElementState& state, const TwipsScale& scale, QQuickItem* item);
    void place(QQuickItem& item, const QRect& pixels) override;
};

}  // namespace ver2
