// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtImage.h"

#include <QPainter>

#include "platform/qt/QtPictureLoader.h"

namespace ver2 {

namespace {

// Draws a picture unscaled from the widget's top left corner; setPicture passes it to the widget,
// which keeps its own member to paint from.
class ImageWidget : public QWidget {
  public:
    using QWidget::QWidget;
    void show(const Picture& p) {
        if (p == picture_) return;
        // Taken before picture_ is overwritten: going from an image to none must still repaint to
        // erase the old one.
        const bool drew = !imageOf(picture_).isNull();
        picture_ = p;
        if (drew || !imageOf(p).isNull()) update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const QImage& image = imageOf(picture_);
        if (image.isNull()) return;
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

  private:
    Picture picture_;
};

}  // namespace

QtImage::QtImage(const ElementDesign& d, const TwipsScale& scale, QWidget* parent)
    : ElementOf(d, scale, new ImageWidget(parent)) {}

void QtImage::setPicture(const Picture& p) {
    // The cast holds because the constructor creates an ImageWidget; live() raises before
    // `picture` changes if the widget is gone.
    static_cast<ImageWidget&>(live()).show(p);
    picture = p;
}

void QtImage::setVisible(bool v) {
    live().setVisible(v);
    visible = v;
}

}  // namespace ver2
