// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every Qt element adds to its state, in both toolkits: the object that shows it (a widget
// or a Qt Quick item), placed in whole pixels derived from the twips by the toolkit's twips per
// pixel, edges rounded to the nearest pixel, so both toolkits lay the panel out alike. The
// toolkit's element says how its object is placed (place); everything else is here.
#include <QPointer>
#include <QRect>
#include <string_view>

#include "platform/ElementState.h"
#include "platform/Failure.h"
#include "platform/qtgui/TwipsScale.h"

namespace ver2 {

template <class Object>
class ElementView {
  public:
    virtual ~ElementView() = default;
    ElementView(const ElementView&) = delete;
    ElementView& operator=(const ElementView&) = delete;

    // The object, or nullptr once it was destroyed with its window or scene.
    Object* object() const { return object_.data(); }
    QRect pixelRect() const {  // in the parent's pixels
        return scale_.toPixels(state_.left, state_.top, state_.width, state_.height);
    }

  protected:
    ElementView(const ElementState& state, const TwipsScale& scale, Object* object)
        : scale_(scale), state_(state), object_(object) {}
    int fontPixels() const { return scale_.fontPixels(state_.fontSize); }
    // The object; throws Failure 424 once it is gone.
    Object& live() const {
        if (object_.isNull()) raise(err::ObjectRequired, "Object required", "Ver2");
        return *object_;
    }
    virtual void place(Object& object, const QRect& pixels) = 0;  // to the parent's pixels
    virtual void fontChanged() {}                                 // the element's font size changed

    // A by-name write needs the object; a new geometry moves it, a new font size repaints.
    void beforeAccess(std::string_view) {}
    void beforeStore() { live(); }
    void afterStore(ElementState::Member member, bool changed) {
        if (member == ElementState::Member::Font) {
            if (changed) fontChanged();
            return;
        }
        place(live(), pixelRect());
    }

    const TwipsScale& scale_;

  private:
    const ElementState& state_;
    QPointer<Object> object_;
};

}  // namespace ver2
