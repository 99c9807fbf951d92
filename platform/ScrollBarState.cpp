// SPDX-License-Identifier: Apache-2.0
#include "platform/ScrollBarState.h"

#include "platform/Failure.h"
#include "platform/ScrollBarComponent.h"

namespace ver2 {

namespace {
// Keeps the scroll bar's properties in plain fields selected by dispatch id. A value is converted
// before it is assigned, so one of the wrong type raises and leaves the field as it was; no range
// is applied.
[[noreturn]] void unknownProperty() {
    raise(err::NotSupported, "Object doesn't support this property or method", "ScrollBar");
}
}  // namespace

// The field's type picks the Variant alternative: flags come back as bool, the rest as int16_t.
// Refresh can only be set, so reading it raises 438.
Variant ScrollBarState::getProperty(int32_t dispid) const {
    switch (dispid) {
        case scrollbar::Position:
            return position;
        case scrollbar::Maximum:
            return maximum;
        case scrollbar::FrameThickness:
            return frameThickness;
        case scrollbar::Enabled:
            return enabled;
        case scrollbar::Visible:
            return visible;
        default:
            unknownProperty();
    }
}

void ScrollBarState::setProperty(int32_t dispid, const Variant& value) {
    switch (dispid) {
        case scrollbar::Position:
            position = toInt16(value, "ScrollBar");
            break;
        case scrollbar::Maximum:
            maximum = toInt16(value, "ScrollBar");
            break;
        case scrollbar::FrameThickness:
            frameThickness = toInt16(value, "ScrollBar");
            break;
        case scrollbar::Refresh:
            // The result is dropped: the call only checks the type, so false counts as a refresh
            // too.
            toBool(value, "ScrollBar");
            ++refreshes;
            break;
        case scrollbar::Enabled:
            enabled = toBool(value, "ScrollBar");
            break;
        case scrollbar::Visible:
            visible = toBool(value, "ScrollBar");
            break;
        default:
            unknownProperty();
    }
}

}  // namespace ver2
