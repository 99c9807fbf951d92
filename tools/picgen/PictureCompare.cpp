// SPDX-License-Identifier: Apache-2.0
#include "PictureCompare.h"

#include <algorithm>
#include <cstdlib>

namespace picgen {

namespace {

// The pixel as it shows on the light grey field (192, 192, 192).
QRgb onField(QRgb c) {
    // A fully transparent pixel becomes the field colour and an opaque one stays as it is. Black
    // at alpha 15 gives 181, only 11 levels from the field, so a pixel just under the GIF's alpha
    // cut passes either way.
    const int a = qAlpha(c);
    auto mix = [a](int v) { return (v * a + 192 * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
}

}  // namespace

// Null pictures count as differing in size, and all counts then stay 0.
PictureDifference comparePictures(const QImage& a, const QImage& b) {
    PictureDifference d;
    d.sameSize = a.size() == b.size() && !a.isNull();
    if (!d.sameSize) return d;
    const QImage ca = a.convertToFormat(QImage::Format_ARGB32);
    const QImage cb = b.convertToFormat(QImage::Format_ARGB32);
    d.pixels = static_cast<long>(ca.width()) * ca.height();
    // A 61 x 61 picture has 3721 pixels, which allows 3 outliers and 37 shifted pixels; a 20 x 20
    // symbol gets the minimum of 2 outliers and 4 shifted.
    d.allowedOutliers = std::max(2L, d.pixels / 1000);
    d.allowedShifted = std::max(2L, d.pixels / 100);
    for (int y = 0; y < ca.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(ca.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(cb.constScanLine(y));
        for (int x = 0; x < ca.width(); ++x) {
            const QRgb pa = onField(ra[x]), pb = onField(rb[x]);
            const int delta =
                std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                          std::abs(qBlue(pa) - qBlue(pb))});
            // An outlier is counted as shifted too, because kOutlierLevels is above kShiftLevels.
            d.outliers += delta > kOutlierLevels;
            d.shifted += delta > kShiftLevels;
        }
    }
    return d;
}

bool withinTolerance(const PictureDifference& d) {
    return d.sameSize && d.outliers <= d.allowedOutliers && d.shifted <= d.allowedShifted;
}

QString describe(const PictureDifference& d) {
    if (!d.sameSize) return QStringLiteral("the sizes differ");
    return QStringLiteral(
               "of %1 pixels, %2 differ by more than %3 levels (allowed %4) and %5 by "
               "more than %6 levels (allowed %7)")
        .arg(d.pixels)
        .arg(d.outliers)
        .arg(kOutlierLevels)
        .arg(d.allowedOutliers)
        .arg(d.shifted)
        .arg(kShiftLevels)
        .arg(d.allowedShifted);
}

}  // namespace picgen
