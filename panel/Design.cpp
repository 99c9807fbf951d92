// SPDX-License-Identifier: Apache-2.0
#include "panel/Design.h"

#include <array>

namespace ver2 {

namespace {

constexpr const char* kFont = "Lucida Sans Unicode";

constexpr ElementDesign surface(float w, float h) {
    return {.kind = ElementKind::Surface, .name = "Ver2", .width = w, .height = h};
}
// A square of 1575 twips is 105 pixels at 15 twips per pixel. The index must lie in 1 to 7,
// because ElementArray::bind() stores at index - 1 without a range check.
constexpr ElementDesign pic(int i, float left, float top) {
    return {.kind = ElementKind::PictureBox,
            .name = "DiagPic",
            .index = i,
            .left = left,
            .top = top,
            .width = 1575,
            .height = 1575,
            .backColor = kLightGrey};
}
// Only BatterieProz names a parent: at 105/645 and 1095 by 360 it fits inside the 1575 square of
// DiagPic(7).
constexpr ElementDesign label(const char* name, int i, float left, float top, float width,
                              float height, float size, const char* caption = "",
                              const char* parent = nullptr, int parentIndex = 0) {
    return {.kind = ElementKind::Label,
            .name = name,
            .index = i,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .backColor = kLightGrey,
            .caption = caption,
            .fontName = kFont,
            .fontSize = size,
            .fontBold = true,
            .parent = parent,
            .parentIndex = parentIndex};
}
// Symbols step by 555 twips but texts by 570: symbol 1 starts at 6990 beside a text at 6915,
// symbol 8 at 10875 beside 10905. initialise() later hands place() the text's top for each symbol.
constexpr ElementDesign sym(int k) {
    return {.kind = ElementKind::Image,
            .name = "InfoSym",
            .index = k,
            .left = 75,
            .top = 6990.0f + 555.0f * (k - 1),
            .width = 495,
            .height = 495};
}
constexpr ElementDesign text(int k) {
    return label("InfoText", k, 630, 6915.0f + 570.0f * (k - 1), 12450, 495, 18);
}

// createElements() makes the elements in this order, so DiagPic(7) has to stand before
// BatterieProz, its child.
constexpr std::array kDesign{
    surface(kDesignWidthTwips, kDesignHeightTwips),
    pic(1, 120, 120),
    pic(2, 2625, 4470),
    pic(3, 4290, 4470),
    pic(4, 5955, 4470),
    pic(5, 7620, 4470),
    pic(6, 9270, 4470),
    pic(7, 14805, 1905),
    label("BatterieProz", 0, 105, 645, 1095, 360, 14.25f, "", "DiagPic", 7),
    sym(1),
    sym(2),
    sym(3),
    sym(4),
    sym(5),
    sym(6),
    sym(7),
    sym(8),
    text(1),
    text(2),
    text(3),
    text(4),
    text(5),
    text(6),
    text(7),
    text(8),
    label("VersionText", 1, 14265, 10320, 4830, 495, 18, "Version 2.0"),
    label("VersionText", 2, 14265, 10875, 4830, 495, 18),
    ElementDesign{.kind = ElementKind::ScrollBar,
                  .name = "ScrollBar",
                  .left = 13275,
                  .top = 6870,
                  .width = 810,
                  .height = 4575},
};

// richtung 0, rahmenstaerke 2, min 1, max 8, pageupdo 8, enabled True.
constexpr ScrollBarDesign kScrollBar{
    .direction = 0, .frameThickness = 2, .min = 1, .max = 8, .pageStep = 8, .enabled = true};

}  // namespace

// The span refers to a constant with static lifetime, so callers may keep it.
std::span<const ElementDesign> designTable() {
    return kDesign;
}
const ScrollBarDesign& scrollBarDesign() {
    return kScrollBar;
}

}  // namespace ver2
