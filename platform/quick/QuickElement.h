// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every Qt Quick element adds to its state: the item that shows it. The item's pixel
// geometry is derived from the twips by the toolkit's twips per pixel, edges rounded to the
// nearest pixel, so the Quick panel is laid out exactly as the widget one is.
#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <string_view>

#include "platform/ElementState.h"
#include "platform/qtgui/TwipsScale.h"

namespace ver2 {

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
    QuickElement(const ElementState& state, const TwipsScale& scale, QQuickItem* item);
    int fontPixels() const;        // the font size in pixels at this scale
    QQuickItem& live() const;      // the item; throws Failure 424 once it is gone
    virtual void fontChanged() {}  // the element's font size changed

    void beforeAccess(std::string_view) {}
    void beforeStore() { live(); }
    void afterStore(ElementState::Member member, bool changed);

    const TwipsScale& scale_;

  private:
    const ElementState& state_;
    QPointer<QQuickItem> item_;
};

}  // namespace ver2
