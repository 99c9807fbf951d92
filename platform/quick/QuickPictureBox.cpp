// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickPictureBox.h"

#include <algorithm>
#include <cmath>

#include "platform/Failure.h"
#include "platform/quick/QuickPictureItem.h"

namespace ver2 {

namespace {
QuickPictureItem& itemOf(QQuickItem& i) {
    return static_cast<QuickPictureItem&>(i);
}
}  // namespace

QuickPictureBox::QuickPictureBox(const ElementDesign& d, const TwipsScale& scale,
                                 QQuickItem* parent)
    : ElementOf(d, scale, new QuickPictureItem(parent, colorOf(d.backColor))),
      backColor(d.backColor) {}

int32_t QuickPictureBox::getBackColor() {
    // Throws if the item is gone; otherwise the colour comes from the field, not from the item.
    live();
    return backColor;
}

void QuickPictureBox::setBackColor(int32_t color) {
    itemOf(live()).setBack(colorOf(color));
    backColor = color;
}

void QuickPictureBox::setPicture(const Picture& p) {
    itemOf(live()).setPicture(p);
    picture = p;
}

void QuickPictureBox::drawBox(float x1, float y1, float x2, float y2, int32_t color) {
    // Checked before any conversion, because NaN would pass the clamp in the scale and has no
    // defined value as an int.
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
        raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    QuickPictureItem& i = itemOf(live());
    // The corners span the box; the far corner is its edge, so a box of length L twips covers
    // L / twips-per-pixel pixels.
    const int px1 = scale_.toPixelsX(std::min(x1, x2)), px2 = scale_.toPixelsX(std::max(x1, x2));
    const int py1 = scale_.toPixelsY(std::min(y1, y2)), py2 = scale_.toPixelsY(std::max(y1, y2));
    // QRect counts its second corner as inside, hence the - 1: at 15 twips per pixel, 0 to 300
    // gives the edges 0 and 20 and fills pixels 0 to 19. Where both edges round to the same pixel
    // the rectangle is empty and fill() draws nothing.
    i.fill(QRect(QPoint(px1, py1), QPoint(px2 - 1, py2 - 1)), colorOf(color));
}

}  // namespace ver2
