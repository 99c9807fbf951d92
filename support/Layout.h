// SPDX-License-Identifier: Apache-2.0
#pragma once
// The layout variables: one set per thread, shared by every panel created on it; zero or empty
// until the first initialisation.
#include <cstdint>
#include <string>

namespace ver2 {

struct LayoutVariables {
    int16_t Aufloesung = 0;      // layout width in pixels, 800 or 1280
    std::string AufloesungText;  // the same as decimal text
    float FaktorX = 0, FaktorY = 0;
    float TwipsProPixelX = 0, TwipsProPixelY = 0;
};

LayoutVariables& layout();

}  // namespace ver2
