#include "platform/qt/QtElement.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "platform/Failure.h"

namespace ver2 {

QtElement::QtElement(const ElementState& state, const TwipsScale& scale, QWidget* widget)
    : scale_(scale), state_(state), widget_(widget) {
    widget->setGeometry(pixelRect());
}

QRect QtElement::pixelRect() const {
    return scale_.toPixels(state_.left, state_.top, state_.width, state_.height);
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
