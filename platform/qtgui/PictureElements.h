// SPDX-License-Identifier: Apache-2.0
#pragma once
// The elements that show pictures, in both Qt toolkits: the control surface (its background
// picture at the top-left), a picture box (its field colour, its picture at the top-left and the
// boxes drawn into it, DrawingLayer.h) and an image (its picture at the top-left, no background
// of its own). The toolkit gives the element (Element: QtElement or QuickElement) and the object
// that paints it (View), which offers
//   View(parent, std::optional<QColor> back);  without a field colour it shows only its picture
//   void setPicture(const Picture&);  void setBack(QColor);  void fill(const QRect&, QColor);
#include <QColor>
#include <functional>
#include <optional>

#include "platform/ElementState.h"
#include "platform/Image.h"
#include "platform/PictureBox.h"
#include "platform/Surface.h"
#include "platform/qtgui/DrawingLayer.h"
#include "platform/qtgui/TwipsScale.h"

namespace ver2 {

template <class Element, class View>
class SurfaceCore : public Surface, public ElementCore<Element> {
  public:
    void setWidth(float twips) override {
        this->writeMember("Width", twips);
        if (onResized) onResized(this->pixelRect().size());
    }
    void setHeight(float twips) override {
        this->writeMember("Height", twips);
        if (onResized) onResized(this->pixelRect().size());
    }
    void setPicture(const Picture& p) override {
        static_cast<View&>(this->live()).setPicture(p);
        picture = p;
    }

    Picture picture;
    std::function<void(QSize)> onResized;  // the host follows the panel's size

  protected:
    SurfaceCore(const ElementDesign& d, const TwipsScale& scale, View* shown)
        : ElementCore<Element>(d, scale, shown) {}
};

template <class Element, class View>
class PictureBoxCore : public ElementOf<PictureBox, Element> {
  public:
    template <class Parent>
    PictureBoxCore(const ElementDesign& d, const TwipsScale& scale, Parent* parent)
        : ElementOf<PictureBox, Element>(d, scale, new View(parent, colorOf(d.backColor))),
          backColor(d.backColor) {}
    int32_t getBackColor() override {
        this->live();
        return backColor;
    }
    void setBackColor(int32_t color) override {
        view().setBack(colorOf(color));
        backColor = color;
    }
    void setPicture(const Picture& p) override {
        view().setPicture(p);
        picture = p;
    }
    void drawBox(float x1, float y1, float x2, float y2, int32_t color) override {
        const QRect pixels = boxPixels(this->scale_, x1, y1, x2, y2);
        view().fill(pixels, colorOf(color));
    }

    int32_t backColor;
    Picture picture;

  private:
    View& view() const { return static_cast<View&>(this->live()); }
};

template <class Element, class View>
class ImageCore : public ElementOf<Image, Element> {
  public:
    template <class Parent>
    ImageCore(const ElementDesign& d, const TwipsScale& scale, Parent* parent)
        : ElementOf<Image, Element>(d, scale, new View(parent, std::nullopt)) {}
    void setPicture(const Picture& p) override {
        static_cast<View&>(this->live()).setPicture(p);
        picture = p;
    }
    void setVisible(bool v) override {
        this->live().setVisible(v);
        visible = v;
    }

    Picture picture;
    bool visible = true;
};

}  // namespace ver2
