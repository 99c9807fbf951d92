// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every Qt element adds to its state: the widget that shows it, at its pixel geometry
// (ElementView.h).
#include <QWidget>

#include "platform/qtgui/ElementView.h"

namespace ver2 {

class QtElement : public ElementView<QWidget> {
  public:
    // The widget, or nullptr once it was destroyed with its window.
    QWidget* widget() const { return object(); }

  protected:
    // Places the widget where the state says.
    QtElement(const ElementState& state, const TwipsScale& scale, QWidget* widget);
    void place(QWidget& widget, const QRect& pixels) override;
};

}  // namespace ver2
