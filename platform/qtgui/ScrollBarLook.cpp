// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/ScrollBarLook.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace ver2::scrollcolors {

namespace {

// An arrow button: the button's face and a triangle pointing up or down.
void paintArrowButton(QPainter& p, const QRectF& r, bool up, bool active) {
    if (r.isEmpty()) return;
    p.fillRect(r, kButton);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? kArrow : kArrowOff);
    // Half the triangle's base, and also its height: a 16 by 16 button gives min(4.8, 6.4) = 4.8,
    // and a tiny one at least 2.
    const double half = std::max(2.0, std::min(r.width() * 0.3, r.height() * 0.4));
    const QPointF c = r.center();
    // Painter y grows downwards, so a negative dy puts the tip above the centre and the base below
    // it.
    const double dy = up ? -half / 2 : half / 2;
    p.drawPolygon(QPolygonF({QPointF(c.x() - half, c.y() - dy), QPointF(c.x() + half, c.y() - dy),
                             QPointF(c.x(), c.y() + dy)}));
}

}  // namespace

void paintScrollBar(QPainter& p, const ScrollBarParts& r) {
    p.fillRect(r.groove, kGroove);
    paintArrowButton(p, r.up, true, r.movable && r.canGoUp);
    paintArrowButton(p, r.down, false, r.movable && r.canGoDown);
    if (r.movable && !r.thumb.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kThumbEdge, 1));
        p.setBrush(r.pressed ? kThumbPressed : kThumb);
        // The half-pixel inset centres the one-pixel edge on whole pixels and keeps it inside the
        // thumb.
        p.drawRoundedRect(r.thumb.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        // Smoothing goes off again, so the thin grip lines stay sharp.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(kGrip, 1));
        const double w = r.thumb.width() / 3;
        // The grips lie 3 pixels above, on and below the rounded centre; a thumb 14 pixels high or
        // less gets none.
        for (int k = -1; k <= 1 && r.thumb.height() > 14; ++k) {
            const double y = std::round(r.thumb.center().y()) + 3 * k;
            p.drawLine(QPointF(r.thumb.center().x() - w / 2, y),
                       QPointF(r.thumb.center().x() + w / 2, y));
        }
    }
    // Drawn last, so neither the buttons nor the thumb cover the ring.
    if (!r.focusRing.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(kFocus, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.focusRing);
    }
}

}  // namespace ver2::scrollcolors
