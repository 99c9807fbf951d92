#pragma once
// What every Qt element adds to its state: the widget that shows it. The widget's pixel geometry
// is derived from the twips by the toolkit's twips per pixel, edges rounded to the nearest pixel.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <string_view>

#include "platform/ElementState.h"
#include "platform/qtgui/TwipsScale.h"

namespace ver2 {

class QtElement {
  public:
    virtual ~QtElement() = default;
    QtElement(const QtElement&) = delete;
    QtElement& operator=(const QtElement&) = delete;

    // The widget, or nullptr once it was destroyed with its window.
    QWidget* widget() const { return widget_.data(); }
    QRect pixelRect() const;  // in the parent's pixels

  protected:
    // Places the widget where the state says.
    QtElement(const ElementState& state, const TwipsScale& scale, QWidget* widget);
    int fontPixels() const;        // the font size in pixels at this scale
    QWidget& live() const;         // the widget; throws Failure 424 once it is gone
    virtual void fontChanged() {}  // the element's font size changed

    // A by-name write needs the widget; a new geometry moves it, a new font size repaints.
    void beforeAccess(std::string_view) {}
    void beforeStore() { live(); }
    void afterStore(ElementState::Member member, bool changed);

    const TwipsScale& scale_;

  private:
    const ElementState& state_;
    QPointer<QWidget> widget_;
};

}  // namespace ver2
