// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtSurface.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/qt/QtPictureLoader.h"

namespace ver2 {

namespace {

// Where no background picture reaches, the surface shows the panel's light grey.
class SurfaceWidget : public QWidget {
  public:
    explicit SurfaceWidget(QWidget* parent) : QWidget(parent) {
        // Qt leaves the background uncleared, so the grey fill in paintEvent must cover the whole
        // exposed rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void show(const Picture& p) {
        // Setting the picture already shown costs no repaint.
        if (p == picture_) return;
        picture_ = p;
        update();
    }

  protected:
    // An opaque background covers what it reaches: only the rest is filled, so the first paint
    // writes each pixel once. The exposed area leaves out the elements on the surface, a region
    // of many rectangles; the picture is copied a rectangle at a time, each one a plain copy of
    // rows (clipped to the whole region, the painter would blend it span by span, handing the
    // spans of a large picture to a pool of threads it starts for that).
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QImage& image = imageOf(picture_);
        QRegion grey = event->region();
        if (!image.isNull() && !image.hasAlphaChannel()) grey -= image.rect();
        for (const QRect& r : grey) painter.fillRect(r, QColor(192, 192, 192));
        if (image.isNull()) return;
        for (const QRect& r : event->region()) {
            const QRect part = r & image.rect();
            if (part.isEmpty()) continue;
            painter.setClipRect(part);
            painter.drawImage(part.topLeft(), image, part);
        }
    }

  private:
    Picture picture_;
};

}  // namespace

QtSurface::QtSurface(const ElementDesign& d, const TwipsScale& scale, QWidget* parent)
    : ElementCore(d, scale, new SurfaceWidget(parent)) {}

void QtSurface::setWidth(float twips) {
    // The new width is stored before pixelRect is read, so the host is told the new size. Setting
    // width and then height notifies it twice, the first time with the old height.
    writeMember("Width", twips);
    if (onResized) onResized(pixelRect().size());
}

void QtSurface::setHeight(float twips) {
    writeMember("Height", twips);
    if (onResized) onResized(pixelRect().size());
}

void QtSurface::setPicture(const Picture& p) {
    // The constructor always creates a SurfaceWidget, which makes this cast valid.
    static_cast<SurfaceWidget&>(live()).show(p);
    picture = p;
}

}  // namespace ver2
