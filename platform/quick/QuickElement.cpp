// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickElement.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Failure.h"

namespace ver2 {

namespace {
int toPixels(float twips, float tpp) {
    const double px = std::nearbyint(static_cast<double>(twips) / tpp);
    // Far-off geometry still maps to an item the scene can hold.
    return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}
}  // namespace

int QuickScale::toPixelsX(float twips) const {
    return toPixels(twips, x);
}
int QuickScale::toPixelsY(float twips) const {
    return toPixels(twips, y);
}

QColor quickColorOf(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QuickElement::QuickElement(const ElementState& state, const QuickScale& scale, QQuickItem* item)
    : scale_(scale), state_(state), item_(item) {
    std::string name = state.name;
    if (state.index != 0) name += std::to_string(state.index);
    item->setObjectName(QString::fromStdString(name));
    const QRect r = pixelRect();
    item->setPosition(r.topLeft());
    item->setSize(r.size());
}

QRect QuickElement::pixelRect() const {
    // Edges, not sizes, are rounded, so elements that touch in twips touch on screen.
    const ElementState& s = state_;
    const int x = scale_.toPixelsX(s.left), y = scale_.toPixelsY(s.top);
    const int r = scale_.toPixelsX(s.left + s.width), b = scale_.toPixelsY(s.top + s.height);
    return QRect(x, y, std::max(0, r - x), std::max(0, b - y));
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
