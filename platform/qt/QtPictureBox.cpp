// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtPictureBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "platform/qtgui/QtPictureLoader.h"

namespace ver2 {

QtPictureWidget::QtPictureWidget(QWidget* parent, std::optional<QColor> back)
    : QWidget(parent), back_(back) {
    if (back_) setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtPictureWidget::setBack(QColor c) {
    if (c == back_) return;
    back_ = c;
    update();
}

void QtPictureWidget::setPicture(const Picture& p) {
    if (p == picture_) return;
    const QSize before = imageOf(picture_).size(), after = imageOf(p).size();
    picture_ = p;
    if (!before.isEmpty() || !after.isEmpty()) update();
}

void QtPictureWidget::fill(const QRect& r, QColor c) {
    const QRect area = layer_.fill(r, c, size());
    if (!area.isEmpty()) update(area);
}

// An opaque picture covers what it reaches: only the rest is filled, so the first paint writes
// each pixel once. The exposed area leaves out the elements on top, a region of many
// rectangles; the picture is copied a rectangle at a time, each a plain copy of rows (clipped to
// the whole region, the painter would blend it span by span, handing the spans of a large
// picture to a pool of threads it starts for that).
void QtPictureWidget::paintEvent(QPaintEvent* event) {
    const QImage& image = imageOf(picture_);
    if (!back_ && image.isNull() && layer_.image().isNull()) return;
    QPainter painter(this);
    if (back_) {
        QRegion uncovered = event->region();
        if (!image.isNull() && !image.hasAlphaChannel()) uncovered -= image.rect();
        for (const QRect& r : uncovered) painter.fillRect(r, *back_);
    }
    if (!image.isNull()) {
        for (const QRect& r : event->region()) {
            const QRect part = r & image.rect();
            if (part.isEmpty()) continue;
            painter.setClipRect(part);
            painter.drawImage(part.topLeft(), image, part);
        }
        painter.setClipping(false);
    }
    if (!layer_.image().isNull()) painter.drawImage(0, 0, layer_.image());
}

// Where no background picture reaches, the surface shows the panel's light grey.
QtSurface::QtSurface(const ElementDesign& d, const TwipsScale& scale, QWidget* parent)
    : SurfaceCore(d, scale, new QtPictureWidget(parent, QColor(192, 192, 192))) {}

}  // namespace ver2
