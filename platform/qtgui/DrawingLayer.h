// SPDX-License-Identifier: Apache-2.0
#pragma once
// The boxes drawn into a picture box, kept in a layer of their own above its picture so that a
// new picture never wipes them (the charge bar stays when the UPS picture changes); the same in
// both Qt toolkits.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include "platform/qtgui/TwipsScale.h"

namespace ver2 {

class DrawingLayer {
  public:
    // Fills the pixel rectangle, cut to the box's size; returns what it filled (empty when the
    // rectangle lies outside the box). The layer grows with its box and never shrinks: boxes
    // drawn before a resize keep their place at the top-left.
    QRect fill(const QRect& area, QColor color, QSize boxSize);
    const QImage& image() const { return layer_; }  // null until a box was drawn

  private:
    QImage layer_;
};

// The pixels a box with these corners in twips covers: the corners span the box and the far one
// is its edge, so a box of length L twips covers L / twips-per-pixel pixels. Throws Failure 380
// for a corner that is not finite.
QRect boxPixels(const TwipsScale& scale, float x1, float y1, float x2, float y2);

}  // namespace ver2
