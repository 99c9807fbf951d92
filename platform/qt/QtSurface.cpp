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
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(192, 192, 192));
        const QImage& image = imageOf(picture_);
        if (!image.isNull()) painter.drawImage(0, 0, image);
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
