// SPDX-License-Identifier: Apache-2.0
#include <string>

#include "panel/Ver2.h"
#include "support/Guard.h"
#include "support/Layout.h"

namespace ver2 {

namespace {

// Colour and grey picture prefixes of items 1 to 7, below the base directory.
struct ItemPictures {
    const char* farbig;
    const char* grau;
};
constexpr ItemPictures kItems[] = {
    {"Kastrel\\KastrelVer2_Cab_", "Kastrel\\KastrelVer2_CabGr_"},
    {"Kastrel\\KastrelVer2_Fan_", "Kastrel\\KastrelVer2_FanGr_"},
    {"Kastrel\\KastrelVer2_Volt_", "Kastrel\\KastrelVer2_VoltGr_"},
    {"Kastrel\\KastrelVer2_Batt_", "Kastrel\\KastrelVer2_BattGr_"},
    {"Kastrel\\KastrelVer2_HD_", "Kastrel\\KastrelVer2_HDGr_"},
    {"Kastrel\\KastrelVer2_Temp_", "Kastrel\\KastrelVer2_TempGr_"},
    {"Kastrel\\KastrelVer2_Accu_", "Kastrel\\KastrelVer2_AccuGr_"},
};

}  // namespace

// The status picture names and the message symbols, for the layout width just chosen. The
// names are plain concatenations; no picture is opened except the four symbols.
void Ver2::buildCatalogue(Guard& guard) {
    std::string breite;
    guard([&] { breite = std::to_string(layout().Aufloesung); });
    for (int n = 1; n <= 7; ++n) {
        const ItemPictures& item = kItems[n - 1];
        guard([&] {
            fields_.BildFarbig[n] = fields_.VerzeichnisWert + item.farbig + breite + ".gif";
        });
        guard([&] { fields_.BildGrau[n] = fields_.VerzeichnisWert + item.grau + breite + ".gif"; });
    }
    guard([&] { fields_.SymbolBild[0] = platform_.pictures.load(""); });
    // A symbol that cannot be loaded keeps the picture it had.
    for (int n = 1; n <= 4; ++n) {
        guard([&] {
            fields_.SymbolBild[n] =
                platform_.pictures.load(fields_.VerzeichnisWert + "Kastrel\\KastrelVer2_Mess" +
                                        std::to_string(n) + "_" + breite + ".gif");
        });
    }
}

}  // namespace ver2
