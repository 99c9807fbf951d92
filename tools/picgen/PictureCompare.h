// SPDX-License-Identifier: Apache-2.0
#pragma once
// Whether two drawings of a picture are the same drawing. QPainter's antialiasing takes a
// different SIMD path on another CPU, so the same drawing code gives edge pixels that differ by
// a few levels, and a pixel at the GIF's transparency threshold may land on either side. A real
// change (a shape moved by a pixel, another colour) changes many pixels by far more.
#include <QImage>
#include <QString>

namespace picgen {

struct PictureDifference {
    bool sameSize = false;
    long pixels = 0;    // pixels in the picture
    long outliers = 0;  // pixels where a channel differs by more than kOutlierLevels
    long shifted = 0;   // pixels where a channel differs by more than kShiftLevels
    long allowedOutliers = 0;
    long allowedShifted = 0;
};

// Levels (of 255) beyond which one pixel counts as drawn differently: one in a thousand
// pixels (at least 2) may, a shape moved by a pixel changes its whole outline.
inline constexpr int kOutlierLevels = 48;
// Levels beyond which a pixel's colour counts as changed: one in a hundred pixels (at least 2)
// may, a colour changed by a little over an area does not pass. Rounding in another
// antialiasing path, and a palette entry moved by it, stay well below.
inline constexpr int kShiftLevels = 16;

// Compares the pictures as the panel shows them: both laid onto its light grey field (the
// colour the GIF pixels are blended onto, and the label background), channel by channel.
PictureDifference comparePictures(const QImage& a, const QImage& b);

// Same size, and no more outliers and shifted pixels than allowed.
bool withinTolerance(const PictureDifference& d);

// One line saying how the pictures differ, for a failing comparison.
QString describe(const PictureDifference& d);

}  // namespace picgen
