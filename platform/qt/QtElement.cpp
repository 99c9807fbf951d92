// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtElement.h"

namespace ver2 {

QtElement::QtElement(const ElementState& state, const TwipsScale& scale, QWidget* widget)
    : ElementView(state, scale, widget) {
    widget->setGeometry(pixelRect());
}

void QtElement::place(QWidget& widget, const QRect& pixels) {
    // Geometry the widget already has is not set again, so a state write that leaves the pixels
    // unchanged costs nothing.
    if (pixels != widget.geometry()) widget.setGeometry(pixels);
}

}  // namespace ver2
