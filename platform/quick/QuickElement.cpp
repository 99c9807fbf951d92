// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickElement.h"

#include <string>

namespace ver2 {

// Names an element's item and puts it at its pixel rectangle; an index of 0 adds no number to the
// name. The item must not be null, as it is used at once.
QuickElement::QuickElement(const ElementState& state, const TwipsScale& scale, QQuickItem* item)
    : ElementView(state, scale, item) {
    std::string name = state.name;
    if (state.index != 0) name += std::to_string(state.index);
    item->setObjectName(QString::fromStdString(name));
    place(*item, pixelRect());
}

void QuickElement::place(QQuickItem& item, const QRect& pixels) {
    if (QPointF(pixels.topLeft()) != item.position()) item.setPosition(pixels.topLeft());
    if (QSizeF(pixels.size()) != item.size()) item.setSize(pixels.size());
}

}  // namespace ver2
