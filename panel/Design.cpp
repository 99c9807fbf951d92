#include "panel/Design.h"

#include <array>

namespace ver2 {

namespace {

constexpr const char* kFont = "Lucida Sans Unicode";

constexpr ElementDesign surface(float w, float h) {
    return {ElementKind::Surface, "Ver2", 0, 0, 0, w, h, 0, "", "", 0, false, nullptr, 0};
}
constexpr ElementDesign pic(int i, float left, float top) {
    return {ElementKind::PictureBox,
            "DiagPic",
            i,
            left,
            top,
            1575,
            1575,
            kLightGrey,
            "",
            "",
            0,
            false,
            nullptr,
            0};
}
constexpr ElementDesign label(const char* name, int i, float left, float top, float width,
                              float height, float size, const char* caption = "",
                              const char* parent = nullptr, int parentIndex = 0) {
    return {ElementKind::Label, name,    i,     left, top,  width,  height,
            kLightGrey,         caption, kFont, size, true, parent, parentIndex};
}
constexpr ElementDesign sym(int k) {
    return {ElementKind::Image,
            "InfoSym",
            k,
            75,
            6990.0f + 555.0f * (k - 1),
            495,
            495,
            0,
            "",
            "",
            0,
            false,
            nullptr,
            0};
}
constexpr ElementDesign text(int k) {
    return label("InfoText", k, 630, 6915.0f + 570.0f * (k - 1), 12450, 495, 18);
}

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
    ElementDesign{ElementKind::ScrollBar, "ScrollBar", 0, 13275, 6870, 810, 4575, 0, "", "", 0,
                  false, nullptr, 0},
};

// richtung 0, rahmenstaerke 2, min 1, max 8, pageupdo 8, enabled True.
constexpr ScrollBarDesign kScrollBar{0, 2, 1, 8, 8, true};

}  // namespace

std::span<const ElementDesign> designTable() {
    return kDesign;
}
const ScrollBarDesign& scrollBarDesign() {
    return kScrollBar;
}

}  // namespace ver2
