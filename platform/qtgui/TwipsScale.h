// SPDX-License-Identifier: Apache-2.0
#pragma once
// What both Qt toolkits (widgets and Qt Quick) share to show an element: twips to whole pixels
// at the screen's twips per pixel, and the panel's colours as Qt colours.
#include <QColor>
#include <QRect>
#include <cstdint>

namespace ver2 {

// Twips per pixel of the screen the elements are shown on.
struct TwipsScale {
    float x = 15, y = 15;
    int toPixelsX(float twips) const;
    int toPixelsY(float twips) const;
    // A rectangle in twips in whole pixels. Edges, not sizes, are rounded, so elements that
    // touch in twips touch on screen.
    QRect toPixels(float left, float top, float width, float height) const;
    // A font size in points as whole pixels, at least one. A point is 20 twips; tying the font to
    // the same scale as the geometry keeps text in its field whatever DPI the platform reports
    // for painting.
    int fontPixels(float points) const;
};

// 0x00BBGGRR to a Qt colour; the top byte is ignored.
QColor colorOf(int32_t bgr);

}  // namespace ver2
