// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/DrawingLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/Failure.h"

namespace ver2 {

QRect DrawingLayer::fill(const QRect& r, QColor color, QSize boxSize) {
    const QRect area = r.intersected(QRect(QPoint(0, 0), boxSize));
    if (area.isEmpty()) return {};
    // Takes the larger value per dimension: a 100x40 layer and an 80x60 box give 100x60. The old
    // content is then copied to the top-left.
    const QSize wanted = boxSize.expandedTo(layer_.size());
    if (layer_.size() != wanted) {
        QImage bigger(wanted, QImage::Format_ARGB32_Premultiplied);
        bigger.fill(Qt::transparent);
        if (!layer_.isNull()) {
            QPainter p(&bigger);
            p.drawImage(0, 0, layer_);
        }
        layer_ = std::move(bigger);
    }
    QPainter p(&layer_);
    // Source mode replaces the pixels, alpha included, so a new box overwrites earlier ones
    // instead of blending with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(area, color);
    return area;
}

QRect boxPixels(const TwipsScale& scale, float x1, float y1, float x2, float y2) {
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
        raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    const int px1 = scale.toPixelsX(std::min(x1, x2)), px2 = scale.toPixelsX(std::max(x1, x2));
    const int py1 = scale.toPixelsY(std::min(y1, y2)), py2 = scale.toPixelsY(std::max(y1, y2));
    // QRect's corners are inclusive, hence the -1: edges 10 and 20 cover pixels 10 to 19. Equal
    // edges give an empty rectangle, which fill drops.
    return QRect(QPoint(px1, py1), QPoint(px2 - 1, py2 - 1));
}

}  // namespace ver2
