// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtElement.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "platform/Failure.h"

namespace ver2 {

namespace {
int toPixels(float twips, float tpp) {
    const double px = std::nearbyint(static_cast<double>(twips) / tpp);
    // Far-off geometry still maps to a widget Qt can hold.
    return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}
}  // namespace

int TwipsScale::toPixelsX(float twips) const {
    return toPixels(twips, x);
}
int TwipsScale::toPixelsY(float twips) const {
    return toPixels(twips, y);
}

QColor colorOf(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QtElement::QtElement(const ElementState& state, const TwipsScale& scale, QWidget* widget)
    : scale_(scale), state_(state), widget_(widget) {
    widget->setGeometry(pixelRect());
}

QRect QtElement::pixelRect() const {
    // Edges, not sizes, are rounded, so elements that touch in twips touch on screen.
    const ElementState& s = state_;
    const int x = scale_.toPixelsX(s.left), y = scale_.toPixelsY(s.top);
    const int r = scale_.toPixelsX(s.left + s.width), b = scale_.toPixelsY(s.top + s.height);
    return QRect(x, y, std::max(0, r - x), std::max(0, b - y));
}

QWidget& QtElement::live() const {
    if (widget_.isNull()) raise(err::ObjectRequired, "Object required", "Ver2");
    return *widget_;
}

void QtElement::afterStore(ElementState::Member member, bool changed) {
    if (member == ElementState::Member::Font) {
        if (changed) fontChanged();
        return;
    }
    QWidget& w = live();
    const QRect r = pixelRect();
    if (r != w.geometry()) w.setGeometry(r);
}

int QtElement::fontPixels() const {
    // A point is 20 twips; tying the font to the same scale as the geometry keeps text in its
    // field whatever DPI the platform reports for painting.
    return std::max(1, static_cast<int>(std::lround(state_.fontSize * 20.0f / scale_.y)));
}

}  // namespace ver2
