// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/TwipsScale.h"

#include <algorithm>
#include <cmath>

namespace ver2 {

namespace {
// Converts twips, font points and packed colours to Qt's units; both axes share this rounding,
// which clamps before the cast because an int cannot hold every double.
int rounded(float twips, float tpp) {
    const double px = std::nearbyint(static_cast<double>(twips) / tpp);
    // Far-off geometry still maps to a widget or item Qt can hold.
    return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}
}  // namespace

int TwipsScale::toPixelsX(float twips) const {
    return rounded(twips, x);
}
int TwipsScale::toPixelsY(float twips) const {
    return rounded(twips, y);
}

QRect TwipsScale::toPixels(float left, float top, float width, float height) const {
    const int l = toPixelsX(left), t = toPixelsY(top);
    // At 15 twips per pixel, left 20 and width 20 give edges 1 and 3, and a neighbour starting at
    // 40 also begins at 3.
    const int r = toPixelsX(left + width), b = toPixelsY(top + height);
    return QRect(l, t, std::max(0, r - l), std::max(0, b - t));
}

int TwipsScale::fontPixels(float points) const {
    // 8 points at 15 twips per pixel are 160 / 15, rounded to 11.
    return std::max(1, static_cast<int>(std::lround(points * 20.0f / y)));
}

QColor colorOf(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace ver2
