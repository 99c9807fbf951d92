#include "platform/qt/QtElement.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "platform/Failure.h"

namespace ver2 {

namespace {
[[noreturn]] void notSupported(std::string_view member) {
    raise(err::NotSupported,
          "Object doesn't support this property or method (" + std::string(member) + ")", "Ver2");
}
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

QtElement::QtElement(const ElementDesign& d, const TwipsScale& scale, QWidget* widget)
    : name(d.name),
      index(d.index),
      left(d.left),
      top(d.top),
      width(d.width),
      height(d.height),
      fontSize(d.fontSize),
      hasFont(d.fontSize > 0),
      scale_(scale),
      widget_(widget) {
    widget->setGeometry(pixelRect());
}

QRect QtElement::pixelRect() const {
    // Edges, not sizes, are rounded, so elements that touch in twips touch on screen.
    const int x = scale_.toPixelsX(left), y = scale_.toPixelsY(top);
    const int r = scale_.toPixelsX(left + width), b = scale_.toPixelsY(top + height);
    return QRect(x, y, std::max(0, r - x), std::max(0, b - y));
}

QWidget& QtElement::live() const {
    if (widget_.isNull()) raise(err::ObjectRequired, "Object required", "Ver2");
    return *widget_;
}

float QtElement::getGeometry(std::string_view member) const {
    if (member == "Left") return left;
    if (member == "Top") return top;
    if (member == "Width") return width;
    if (member == "Height") return height;
    notSupported(member);
}

void QtElement::setGeometry(std::string_view member, float value) {
    float* target = member == "Left"     ? &left
                    : member == "Top"    ? &top
                    : member == "Width"  ? &width
                    : member == "Height" ? &height
                                         : nullptr;
    if (target == nullptr) notSupported(member);
    if (!std::isfinite(value)) raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    if ((target == &width || target == &height) && value < 0)
        raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    QWidget& w = live();
    *target = value;
    const QRect r = pixelRect();
    if (r != w.geometry()) w.setGeometry(r);
}

float QtElement::getFont() const {
    if (!hasFont) notSupported("Font");
    return fontSize;
}

void QtElement::setFont(float points) {
    if (!hasFont) notSupported("Font");
    if (!(points > 0 && points <= 2160))
        raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    live();
    if (points == fontSize) return;
    fontSize = points;
    fontChanged();
}

int QtElement::fontPixels() const {
    // A point is 20 twips; tying the font to the same scale as the geometry keeps text in its
    // field whatever DPI the platform reports for painting.
    return std::max(1, static_cast<int>(std::lround(fontSize * 20.0f / scale_.y)));
}

}  // namespace ver2
