// SPDX-License-Identifier: Apache-2.0
#include "platform/ElementState.h"

#include <cmath>

#include "platform/Failure.h"

namespace ver2 {

namespace {
[[noreturn]] void notSupported(std::string_view member) {
    raise(err::NotSupported,
          "Object doesn't support this property or method (" + std::string(member) + ")", "Ver2");
}

// The field that holds a member, of a const or a changeable state.
template <class State>
auto& slot(State& state, ElementState::Member member) {
    // State deduces as const when valueOf calls and as non-const when store calls, so one mapping
    // yields either a read-only or a writable reference.
    switch (member) {
        case ElementState::Member::Left:
            return state.left;
        case ElementState::Member::Top:
            return state.top;
        case ElementState::Member::Width:
            return state.width;
        case ElementState::Member::Height:
            return state.height;
        // Font leaves the switch for the final return, which also gives the function a result on
        // every path.
        case ElementState::Member::Font:
            break;
    }
    return state.fontSize;
}
}  // namespace

// Design values are copied without going through checkValue. A design font size of 0 or less means
// the element has no font, and fontMember then refuses.
ElementState::ElementState(const ElementDesign& d)
    : name(d.name),
      index(d.index),
      left(d.left),
      top(d.top),
      width(d.width),
      height(d.height),
      fontSize(d.fontSize),
      hasFont(d.fontSize > 0) {}

ElementState::Member ElementState::memberNamed(std::string_view member) {
    if (member == "Left") return Member::Left;
    if (member == "Top") return Member::Top;
    if (member == "Width") return Member::Width;
    if (member == "Height") return Member::Height;
    // Matching is exact, so "left" and "Font" both end here; the call throws, so no return
    // follows.
    notSupported(member);
}

ElementState::Member ElementState::fontMember() const {
    if (!hasFont) notSupported("Font");
    return Member::Font;
}

float ElementState::valueOf(Member member) const {
    return slot(*this, member);
}

void ElementState::checkValue(Member member, float value) {
    // The font range needs no isfinite: NaN fails both comparisons and infinity exceeds 2160.
    const bool valid = member == Member::Font ? value > 0 && value <= 2160
                       : member == Member::Width || member == Member::Height
                           ? std::isfinite(value) && value >= 0
                           : std::isfinite(value);
    if (!valid) raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
}

bool ElementState::store(Member member, float value) {
    float& target = slot(*this, member);
    // Compared before the assignment, because target refers to the field itself; storing 120 over
    // 120 gives false.
    const bool changed = target != value;
    target = value;
    return changed;
}

}  // namespace ver2
