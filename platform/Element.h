// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every display element of the panel has: its geometry and font, reached by name.
// Lengths are twips (float), font sizes points. Each operation takes effect at once; a get
// returns what was last set. A failing operation throws Failure. Elements are owned by the
// toolkit that created them.
#include <string_view>

namespace ver2 {

// By-name member access: "Left", "Top", "Width", "Height" (twips) and the font's "Size"
// (points). An element without the member throws Failure 438; a value the member does not take
// (not finite, a negative width or height, a font size outside 0 < points <= 2160) Failure 380.
class Element {
  public:
    virtual ~Element() = default;
    virtual float getMember(std::string_view name) = 0;
    virtual void setMember(std::string_view name, float value) = 0;
    virtual float getFontSize() = 0;
    virtual void setFontSize(float points) = 0;
};

}  // namespace ver2
