// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every Qt Quick element adds to its state: the item that shows it. The item's pixel
// geometry is derived from the twips by the toolkit's twips per pixel, edges rounded to the
// nearest pixel, so the Quick panel lies out exactly as the widget one does.
#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <string_view>

#include "platform/ElementState.h"

namespace ver2 {

// Twips per pixel of the screen the elements are shown on.
struct QuickScale {
    float x = 15, y = 15;
    int toPixelsX(float twips) const;
    int toPixelsY(float twips) const;
};

class QuickElement {
  public:
    virtual ~QuickElement() = default;
    QuickElement(const QuickElement&) = delete;
    QuickElement& operator=(const QuickElement&) = delete;

    // The item, or nullptr once it was destroyed with its scene.
    QQuickItem* item() const { return item_.data(); }
    QRect pixelRect() const;  // in the parent's pixels

  protected:
    // Places the item where the state says; the item is named after the element ("DiagPic3",
    // "BatterieProz") so hosts and tests find it with findChild.
    QuickElement(const ElementState& state, const QuickScale& scale, QQuickItem* item);
    int fontPixels() const;        // the font size in pixels at this scale
    QQuickItem& live() const;      // the item; throws Failure 424 once it is gone
    virtual void fontChanged() {}  // the element's font size changed

    void beforeAccess(std::string_view) {}
    void beforeStore() { live(); }
    void afterStore(ElementState::Member member, bool changed);

    const QuickScale& scale_;

  private:
    const ElementState& state_;
    QPointer<QQuickItem> item_;
};

// 0x00BBGGRR to a Qt colour; the top byte is ignored.
QColor quickColorOf(int32_t bgr);

}  // namespace ver2
