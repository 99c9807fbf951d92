// SPDX-License-Identifier: Apache-2.0
#include "support/PosObjekt.h"

#include <cmath>
#include <string_view>

#include "support/FloatMath.h"
#include "support/Guard.h"
#include "support/Int16.h"
#include "support/Layout.h"

namespace ver2 {

namespace {

// One geometry member: written when given, scaled and snapped to whole pixels otherwise.
void place(Guard& g, Element& element, std::string_view member, float given, bool designLayout,
           float factor, const float& divisor, float twipsPerPixel) {
    if (given != 0) {
        g([&] { element.setMember(member, given); });
    } else if (!designLayout) {
        g([&] {
            const float value = element.getMember(member);
            const float pixels = std::floor(checkedDivide(checkedSingle(value * factor), divisor));
            element.setMember(member, checkedSingle(pixels * twipsPerPixel));
        });
    }
}

}  // namespace

void PosObjekt(MessageBox& box, Element& element, float height, float left, float top, float width,
               bool scaleFont, int16_t minFont, int16_t designWidth, int16_t designTppX,
               int16_t designTppY) {
    Guard g{box, "PosObjekt"};
    const LayoutVariables& v = layout();
    const bool designLayout = v.Aufloesung == designWidth;

    // The divisor squares the screen's twips per pixel: scaled lengths come out in whole
    // screen pixels whatever the screen's resolution.
    float kx = 0;
    float ky = 0;
    g([&] {
        kx = checkedDivide(checkedSingle(v.TwipsProPixelX * v.TwipsProPixelX),
                           static_cast<float>(designTppX));
    });
    g([&] {
        ky = checkedDivide(checkedSingle(v.TwipsProPixelY * v.TwipsProPixelY),
                           static_cast<float>(designTppY));
    });

    if (scaleFont) {
        int16_t size = 0;
        g([&] { size = round16(element.getFontSize()); });
        if (!designLayout) {
            // The vertical factor: fonts follow the line height, not the width.
            g([&] { size = floor16(checkedSingle(size * v.FaktorY)); });
            g([&] {
                if (size < minFont) size = minFont;
            });
        }
        g([&] { element.setFontSize(size); });
    }

    place(g, element, "Height", height, designLayout, v.FaktorY, ky, v.TwipsProPixelY);
    place(g, element, "Left", left, designLayout, v.FaktorX, kx, v.TwipsProPixelX);
    place(g, element, "Top", top, designLayout, v.FaktorY, ky, v.TwipsProPixelY);
    place(g, element, "Width", width, designLayout, v.FaktorX, kx, v.TwipsProPixelX);
}

}  // namespace ver2
