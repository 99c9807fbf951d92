// SPDX-License-Identifier: Apache-2.0
#include "support/HoleAufloesung.h"

#include <string>

#include "support/FloatMath.h"
#include "support/Guard.h"
#include "support/Int16.h"
#include "support/Layout.h"

namespace ver2 {

namespace {
constexpr int16_t kLargeWidth = 1280;
constexpr int16_t kLargeHeight = 1024;
constexpr int16_t kSmallWidth = 800;

struct HeightRow {
    int16_t width, height;
};
constexpr HeightRow kHeights[] = {{800, 600}, {1024, 768}, {1280, 1024}};

// The height that belongs to a width, 0 for a width without a row.
int16_t hoeheZuBreite(int16_t widthPixels) {
    for (const HeightRow& row : kHeights)
        if (row.width == widthPixels) return row.height;
    return 0;
}

}  // namespace

void HoleAufloesung(MessageBox& box, Screen& screen, int16_t designWidth) {
    Guard g{box, "HoleAufloesung"};
    LayoutVariables& v = layout();

    int16_t designHeight = 0;
    g([&] { designHeight = hoeheZuBreite(designWidth); });

    // Pixel sizes rounded half to even; a size that cannot be had stays 0.
    int16_t widthPixels = 0;
    int16_t heightPixels = 0;
    g([&] { widthPixels = round16(checkedDivide(screen.widthTwips(), screen.twipsPerPixelX())); });
    g([&] {
        heightPixels = round16(checkedDivide(screen.heightTwips(), screen.twipsPerPixelY()));
    });

    g([&] {
        v.Aufloesung =
            widthPixels >= kLargeWidth && heightPixels >= kLargeHeight ? kLargeWidth : kSmallWidth;
    });
    g([&] {
        if (v.Aufloesung > designWidth) v.Aufloesung = designWidth;
    });
    g([&] { v.AufloesungText = std::to_string(v.Aufloesung); });

    // Read again rather than reused from the pixel sizes: each read may fail on its own.
    g([&] { v.TwipsProPixelX = screen.twipsPerPixelX(); });
    g([&] { v.TwipsProPixelY = screen.twipsPerPixelY(); });

    g([&] { v.FaktorX = toSingle(checkedDivide<double>(v.Aufloesung, designWidth)); });
    g([&] {
        const int16_t layoutHeight = hoeheZuBreite(v.Aufloesung);
        if (layoutHeight == 0) return;  // no row: the vertical factor stays as it was
        v.FaktorY = toSingle(checkedDivide<double>(layoutHeight, designHeight));
    });
}

}  // namespace ver2
