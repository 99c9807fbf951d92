// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickElement.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Failure.h"

namespace ver2 {

QuickElement::QuickElement(const ElementState& state, const TwipsScale& scale, QQuickItem* item)
    : scale_(scale), state_(state), item_(item) {
    std::string name = state.name;
    if (state.index != 0) name += std::to_string(state.index);
    item->setObjectName(QString::fromStdString(name));
    const QRect r = pixelRect();
    item->setPosition(r.topLeft());
    item->setSize(r.size());
}

QRect QuickElement::pixelRect() const {
    return scale_.toPixels(state_.left, state_.top, state_.width, state_.height);
}

QQuickItem& QuickElement::live() const {
    if (item_.isNull()) raise(err::ObjectRequired, "Object required", "Ver2");
    return *item_;
}

void QuickElement::afterStore(ElementState::Member member, bool changed) {
    if (member == ElementState::Member::Font) {
        if (changed) fontChanged();
        return;
    }
    QQuickItem& i = live();
    const QRect r = pixelRect();
    if (QPointF(r.topLeft()) != i.position()) i.setPosition(r.topLeft());
    if (QSizeF(r.size()) != i.size()) i.setSize(r.size());
}

int QuickElement::fontPixels() const {
    // A point is 20 twips; tying the font to the same scale as the geometry keeps text in its
    // field whatever DPI the platform reports for painting.
    return std::max(1, static_cast<int>(std::lround(state_.fontSize * 20.0f / scale_.y)));
}

}  // namespace ver2
