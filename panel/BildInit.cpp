// SPDX-License-Identifier: Apache-2.0
#include "panel/Ver2.h"
#include "platform/ValuesFile.h"
#include "support/FloatMath.h"
#include "support/Guard.h"
#include "support/HoleAufloesung.h"
#include "support/IniReaders.h"
#include "support/Layout.h"
#include "support/PosObjekt.h"

namespace ver2 {

namespace {

constexpr int16_t kDesignWidth = 1280;
constexpr int16_t kDesignTwipsPerPixel = 15;
constexpr int16_t kMinFontSize = 8;

// The settings that differ between the small (800) and the large layout.
struct LayoutSettings {
    float panelWidth, panelHeight;
    float bildAbstand;  // between the left edges of DiagPic(2) to DiagPic(6)
    float balkenX, balkenY, balkenBreite, balkenHoehe;
    int16_t rahmenStaerke;  // the scroll bar's frame thickness
    float scrollHeight, scrollLeft, scrollTop, scrollWidth;
    float ersteZeile;     // Top of InfoText(1)
    float zeilenAbstand;  // between the top edges of the message lines
};
// clang-format off
//                               width  height  step  bar: x     y  length thick frame
//                               scroll bar: height  left   top width  line 1 line step
constexpr LayoutSettings kSmall{12000,  6720, 1020,       90,  600,  615,   60,  1,
                                            2715,  8295, 3990, 495,   4005,  345};
constexpr LayoutSettings kLarge{19200, 11475, 1665,      120, 1035, 1050,   90,  2,
                                            4575, 13275, 6870, 810,   6915,  570};
// clang-format on

}  // namespace

// The initialisation: layout, placement, version lines, values-file path, catalogue. Every
// step runs on its own; a failing one is reported and the next one runs.
void Ver2::initialise(bool value) {
    Guard guard{platform_.messageBox, "V2 BildInit Let"};
    const LayoutVariables& v = layout();
    auto place = [&](Element& element, float height, float left, float top, float width,
                     bool scaleFont) {
        PosObjekt(platform_.messageBox, element, height, left, top, width, scaleFont, kMinFontSize,
                  kDesignWidth, kDesignTwipsPerPixel, kDesignTwipsPerPixel);
    };

    guard([&] { fields_.BildInitWert = value; });
    guard([&] { HoleAufloesung(platform_.messageBox, platform_.screen, kDesignWidth); });

    const LayoutSettings& s = v.Aufloesung == 800 ? kSmall : kLarge;
    float bildAbstand = 0;
    guard([&] { elements_.surface.setWidth(s.panelWidth); });
    guard([&] { elements_.surface.setHeight(s.panelHeight); });
    guard([&] { bildAbstand = s.bildAbstand; });
    guard([&] { fields_.BalkenX = s.balkenX; });
    guard([&] { fields_.BalkenY = s.balkenY; });
    guard([&] { fields_.BalkenHoehe = s.balkenHoehe; });
    guard([&] { fields_.BalkenBreite = s.balkenBreite; });
    guard([&] {
        elements_.ScrollBar.setProperty(scrollbar::FrameThickness, int16_t{s.rahmenStaerke});
    });

    for (int i = 1; i <= 7; ++i) guard([&] { place(elements_.DiagPic(i), 0, 0, 0, 0, false); });
    // DiagPic(3) to DiagPic(6) follow their left neighbour as it stands now.
    for (int i = 3; i <= 6; ++i) {
        guard([&] {
            elements_.DiagPic(i).setLeft(
                checkedSingle(elements_.DiagPic(i - 1).getLeft() + bildAbstand));
        });
    }
    guard([&] { place(elements_.BatterieProz, 0, 0, 0, 0, true); });

    float zeilenAbstand = 0;
    guard([&] {
        place(elements_.ScrollBar, s.scrollHeight, s.scrollLeft, s.scrollTop, s.scrollWidth, false);
    });
    guard([&] { place(elements_.InfoText(1), 0, 0, s.ersteZeile, 0, true); });
    guard([&] { zeilenAbstand = s.zeilenAbstand; });
    for (int i = 2; i <= 8; ++i) {
        guard([&] {
            const float top = checkedSingle(elements_.InfoText(i - 1).getTop() + zeilenAbstand);
            place(elements_.InfoText(i), 0, 0, top, 0, true);
        });
    }
    for (int i = 1; i <= 8; ++i)
        guard([&] { place(elements_.InfoSym(i), 0, 0, elements_.InfoText(i).getTop(), 0, false); });
    guard([&] { place(elements_.VersionText(1), 0, 0, elements_.InfoText(7).getTop(), 0, true); });
    guard([&] { place(elements_.VersionText(2), 0, 0, elements_.InfoText(8).getTop(), 0, true); });

    fillVersion(guard);
    guard([&] {
        fields_.WerteDatei = values::filePath(GetDOSEnvironmentVariable(
            platform_.environment, platform_.messageBox, values::kDirectoryVariable));
    });
    buildCatalogue(guard);
    guard([&] { fields_.ErstesLesen = true; });
}

}  // namespace ver2
