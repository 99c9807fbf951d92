// SPDX-License-Identifier: Apache-2.0
#pragma once
// Chooses the layout for the current screen and fills the per-thread layout variables.
#include <cstdint>

#include "platform/Services.h"

namespace ver2 {

// Writes Aufloesung (1280 when the screen holds at least 1280 x 1024 pixels, else 800, capped
// to designWidth), AufloesungText, TwipsProPixelX/Y (as the screen reports them) and
// FaktorX/FaktorY (layout over design size, in double, stored as float).
//
// Every step is guarded under "HoleAufloesung" and reported to `box`: screen metrics that
// cannot be read, or a pixel size outside 16 bits, count as 0 pixels (small layout); a
// twips-per-pixel read that fails keeps its old value; a factor whose division fails (design
// width 0, or no height for it in the table) keeps its old value as well.
void HoleAufloesung(MessageBox& box, Screen& screen, int16_t designWidth);

}  // namespace ver2
