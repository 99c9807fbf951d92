// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtPictureBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "platform/Failure.h"
#include "platform/qt/QtPictureLoader.h"

namespace ver2 {

namespace {

// Paints from the bottom up: the field colour, the picture, then the layer of drawn boxes. Each
// part is kept separately, so changing one leaves the others as they were.
class PictureBoxWidget : public QWidget {
  public:
    PictureBoxWidget(QWidget* parent, QColor back) : QWidget(parent), back_(back) {
        // Qt does not clear the background for an opaque widget, so paintEvent has to fill the
        // whole exposed rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setBack(QColor c) {
        if (c == back_) return;
        back_ = c;
        update();
    }
    void setPicture(const Picture& p) {
        if (p == picture_) return;
        // The old size is read before picture_ is replaced. Going from one picture without pixels
        // to another changes nothing on screen and needs no repaint.
        const QSize before = imageOf(picture_).size(), after = imageOf(p).size();
        picture_ = p;
        if (!before.isEmpty() || !after.isEmpty()) update();
    }
    // Fills the pixel rectangle in the drawing layer; pixels outside the box are dropped.
    void fill(const QRect& r, QColor c) {
        const QRect area = r.intersected(QRect(QPoint(0, 0), size()));
        if (area.isEmpty()) return;
        // The layer must have its size before the painter opens on it, since growing replaces the
        // image.
        grow(size());
        QPainter p(&layer_);
        // Source mode overwrites the pixels, alpha included, instead of blending with an earlier
        // box.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, c);
        update(area);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), back_);
        const QImage& image = imageOf(picture_);
        if (!image.isNull()) painter.drawImage(0, 0, image);
        if (!layer_.isNull()) painter.drawImage(0, 0, layer_);
    }
    void resizeEvent(QResizeEvent*) override {
        // Until the first box is drawn there is no layer, and a resize does not create one.
        if (!layer_.isNull()) grow(size());
    }

  private:
    // The layer never shrinks: boxes drawn before a resize keep their place at the top-left.
    void grow(QSize wanted) {
        // Each dimension grows on its own: a 100 by 40 layer asked for 80 by 60 becomes 100 by 60.
        wanted = wanted.expandedTo(layer_.size());
        if (!layer_.isNull() && layer_.size() == wanted) return;
        QImage bigger(wanted, QImage::Format_ARGB32_Premultiplied);
        // A new QImage of a given size holds uninitialised pixels, so it is cleared before the old
        // layer is copied in.
        bigger.fill(Qt::transparent);
        if (!layer_.isNull()) {
            QPainter p(&bigger);
            p.drawImage(0, 0, layer_);
        }
        layer_ = std::move(bigger);
    }

    QColor back_;
    Picture picture_;
    QImage layer_;
};

// The cast holds because the QtPictureBox constructor creates a PictureBoxWidget.
PictureBoxWidget& widgetOf(QWidget& w) {
    return static_cast<PictureBoxWidget&>(w);
}

}  // namespace

QtPictureBox::QtPictureBox(const ElementDesign& d, const TwipsScale& scale, QWidget* parent)
    : ElementOf(d, scale, new PictureBoxWidget(parent, colorOf(d.backColor))),
      backColor(d.backColor) {}

int32_t QtPictureBox::getBackColor() {
    live();
    return backColor;
}

void QtPictureBox::setBackColor(int32_t color) {
    // The widget is changed first, so backColor keeps its old value if this step throws.
    widgetOf(live()).setBack(colorOf(color));
    backColor = color;
}

void QtPictureBox::setPicture(const Picture& p) {
    widgetOf(live()).setPicture(p);
    picture = p;
}

void QtPictureBox::drawBox(float x1, float y1, float x2, float y2, int32_t color) {
    // NaN and infinities are refused before any conversion to whole pixels.
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
        raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    PictureBoxWidget& w = widgetOf(live());
    // The corners span the box; the far corner is its edge, so a box of length L twips covers
    // L / twips-per-pixel pixels.
    const int px1 = scale_.toPixelsX(std::min(x1, x2)), px2 = scale_.toPixelsX(std::max(x1, x2));
    // Taking the smaller and larger value lets the caller give the corners in any order.
    const int py1 = scale_.toPixelsY(std::min(y1, y2)), py2 = scale_.toPixelsY(std::max(y1, y2));
    // QRect counts both corner points as inside, hence the minus one: edges 0 and 20 give columns
    // 0 to 19. Equal edges give an empty rectangle, which fill drops.
    w.fill(QRect(QPoint(px1, py1), QPoint(px2 - 1, py2 - 1)), colorOf(color));
}

}  // namespace ver2
