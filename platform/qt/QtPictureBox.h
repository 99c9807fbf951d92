// SPDX-License-Identifier: Apache-2.0
#pragma once
// The elements that show pictures as widgets (PictureElements.h): the control surface on the
// panel's light grey, picture boxes and images. One widget paints them all: an optional field
// colour, the picture at the top-left and, for a picture box, the layer of boxes drawn into it.
#include <QImage>
#include <QWidget>
#include <optional>

#include "platform/qt/QtElement.h"
#include "platform/qtgui/PictureElements.h"

namespace ver2 {

class QtPictureWidget : public QWidget {
  public:
    // Without a field colour the widget is transparent where its picture does not reach.
    QtPictureWidget(QWidget* parent, std::optional<QColor> back);
    void setBack(QColor color);
    void setPicture(const Picture& picture);
    // Fills the pixel rectangle in the drawing layer; pixels outside the widget are dropped.
    void fill(const QRect& area, QColor color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QColor> back_;
    Picture picture_;
    DrawingLayer layer_;
};

class QtSurface : public SurfaceCore<QtElement, QtPictureWidget> {
  public:
    QtSurface(const ElementDesign& design, const TwipsScale& scale, QWidget* parent);
};

using QtPictureBox = PictureBoxCore<QtElement, QtPictureWidget>;
using QtImage = ImageCore<QtElement, QtPictureWidget>;

}  // namespace ver2
