// SPDX-License-Identifier: Apache-2.0
#pragma once
// Places one child element for the layout chosen by HoleAufloesung.
#include <cstdint>

#include "platform/Element.h"
#include "platform/Services.h"

namespace ver2 {

// For Height, Left, Top and Width (twips), in this order: a non-zero argument is written as
// it is; 0 keeps the member in the design layout (Aufloesung == designWidth) and otherwise
// scales it to floor(value * factor / K) * twips per pixel, with K = tpp * tpp / design tpp
// (Height and Top vertical, Left and Width horizontal). With scaleFont the font size is
// rounded to whole points and, outside the design layout, scaled by FaktorY and kept at or
// above minFont.
//
// Each step (divisors, font read, font scaling, font write, each member) is guarded under
// "PosObjekt" and reported to `box`; the member of a failing step keeps its value. A design
// twips per pixel of 0 makes that direction's divisor and scaled members fail.
void PosObjekt(MessageBox& box, Element& element, float height, float left, float top, float width,
               bool scaleFont, int16_t minFont, int16_t designWidth, int16_t designTppX,
               int16_t designTppY);

}  // namespace ver2
