#pragma once
// What every Qt element shares: its name and index, its geometry in twips exactly as set, its
// font size in points, and the widget that shows it. The widget's pixel geometry is derived
// from the twips by the toolkit's twips per pixel, edges rounded to the nearest pixel.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <string>
#include <string_view>

#include "platform/Toolkit.h"

namespace ver2 {

// Twips per pixel of the screen the elements are shown on.
struct TwipsScale {
    float x = 15, y = 15;
    int toPixelsX(float twips) const;
    int toPixelsY(float twips) const;
};

class QtElement {
  public:
    QtElement(const ElementDesign& design, const TwipsScale& scale, QWidget* widget);
    virtual ~QtElement() = default;
    QtElement(const QtElement&) = delete;
    QtElement& operator=(const QtElement&) = delete;

    // The widget, or nullptr once it was destroyed with its window.
    QWidget* widget() const { return widget_.data(); }
    QRect pixelRect() const;  // in the parent's pixels

    std::string name;
    int index;
    float left, top, width, height;  // twips
    float fontSize;                  // points; meaningful only when hasFont
    bool hasFont;

  protected:
    // Throws Failure 438 for a member other than Left, Top, Width, Height.
    float getGeometry(std::string_view member) const;
    // Throws 438 for an unknown member, 380 for a value that is not finite or a negative size.
    void setGeometry(std::string_view member, float value);
    float getFont() const;         // throws 438 without a font
    void setFont(float points);    // throws 438 without a font, 380 outside 0 < points <= 2160
    int fontPixels() const;        // the font size in pixels at this scale
    QWidget& live() const;         // the widget; throws Failure 424 once it is gone
    virtual void fontChanged() {}  // the element's font size changed

    const TwipsScale& scale_;

  private:
    QPointer<QWidget> widget_;
};

// 0x00BBGGRR to a Qt colour; the top byte is ignored.
QColor colorOf(int32_t bgr);

}  // namespace ver2
