// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/ScrollBarLook.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

namespace ver2::scrollcolors {

// Leaves antialiasing, the empty pen and the brush set on the painter, so later drawing starts
// from them.
void paintArrowButton(QPainter& p, const QRectF& r, bool up, bool active) {
    if (r.isEmpty()) return;
    p.fillRect(r, kButton);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? kArrow : kArrowOff);
    // A 20 by 20 button gives min(6, 8) = 6: a triangle 12 wide and 6 high.
    const double half = std::max(2.0, std::min(r.width() * 0.3, r.height() * 0.4));
    const QPointF c = r.center();
    const double dy = up ? -half / 2 : half / 2;
    p.drawPolygon(QPolygonF({QPointF(c.x() - half, c.y() - dy), QPointF(c.x() + half, c.y() - dy),
                             QPointF(c.x(), c.y() + dy)}));
}

}  // namespace ver2::scrollcolors
