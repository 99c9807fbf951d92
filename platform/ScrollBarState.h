// SPDX-License-Identifier: Apache-2.0
#pragma once
// The scroll bar component's properties as both backends keep them: started from the stored
// settings, read and written by dispatch id. A backend adds only what it shows on screen.
#include <algorithm>
#include <cstdint>

#include "platform/Toolkit.h"
#include "platform/Variant.h"

namespace ver2 {

struct ScrollBarState {
    explicit ScrollBarState(const ScrollBarDesign& s)
        : position(s.min),
          maximum(s.max),
          minimum(s.min),
          frameThickness(s.frameThickness),
          pageStep(s.pageStep),
          direction(s.direction),
          enabled(s.enabled) {}

    // Throws Failure 438 for an unknown dispatch id, 380 for a value of the wrong type.
    Variant getProperty(int32_t dispid) const;
    void setProperty(int32_t dispid, const Variant& value);

    // The highest position the operator can reach: a page of eight lines stays full.
    int16_t operatorMaximum() const { return static_cast<int16_t>(std::max(1, maximum - 7)); }
    // The highest position a drawn bar takes, so that its last page is a full one.
    int shownTop() const { return std::max<int>(minimum, maximum - (pageStep - 1)); }

    int16_t position, maximum, minimum, frameThickness, pageStep, direction;
    bool enabled, visible = true;
    int refreshes = 0;  // how often the refresh property was set
};

}  // namespace ver2
