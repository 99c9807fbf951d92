// SPDX-License-Identifier: Apache-2.0
#include <string>

#include "panel/Design.h"
#include "panel/Ver2.h"
#include "support/Guard.h"
#include "support/Int16.h"

namespace ver2 {

// The display stage of the refresh: each item's field colour and picture, then the UPS charge
// as text and bar. An element is written only when what it shows differs.
void Ver2::StatusAnzeigen(Guard& g) {
    g.setTag("V2 WerteLesen # 8");
    for (int i = 1; i <= 7; ++i) {
        int32_t colour = kLightGrey;
        // Points at the catalogue's name, so an unchanged item copies no text.
        static const std::string kNoPicture;
        const std::string* picture = &kNoPicture;
        g([&] {
            switch (f_.DiagStatus[i]) {
                case 1:
                    colour = kLightGrey;
                    picture = &f_.BildFarbig[i];
                    break;
                case 2:
                    colour = kYellow;
                    picture = &f_.BildFarbig[i];
                    break;
                case 3:
                    colour = kRed;
                    picture = &f_.BildFarbig[i];
                    break;
                default:
                    colour = kLightGrey;
                    picture = &f_.BildGrau[i];
                    break;
            }
        });
        if (g.test([&] { return e_.DiagPic(i).getBackColor() != colour; }))
            g([&] { e_.DiagPic(i).setBackColor(colour); });
        if (g.test([&] { return *picture != f_.LetztesBild[i]; })) {
            g([&] { e_.DiagPic(i).setPicture(platform_.pictures.load(*picture)); });
            // Remembered also when loading failed: a missing file is reported once.
            g([&] { f_.LetztesBild[i] = *picture; });
        }
    }

    g.setTag("V2 WerteLesen # 9");
    Label& charge = e_.BatterieProz;
    if (g.test([&] { return f_.DiagStatus[7] >= 1 && f_.DiagStatus[7] <= 3; })) {
        std::string text;
        g([&] { text = std::to_string(f_.DiagStatus[8]) + " %"; });
        // The caption remembers the percentage last drawn: the bar is redrawn only when it
        // changes.
        if (g.test([&] { return charge.getCaption() != text; })) {
            g([&] { charge.setCaption(text); });
            g([&] {
                e_.DiagPic(7).drawBox(f_.BalkenX, f_.BalkenY, f_.BalkenX + f_.BalkenBreite,
                                      f_.BalkenY + f_.BalkenHoehe, kWhite);
            });
            int16_t filled = 0;
            g([&] {
                filled = floor16(static_cast<float>(f_.DiagStatus[8]) * f_.BalkenBreite / 100.0f);
            });
            if (g.test([&] { return filled > 0; })) {
                g([&] {
                    e_.DiagPic(7).drawBox(f_.BalkenX, f_.BalkenY, f_.BalkenX + filled,
                                          f_.BalkenY + f_.BalkenHoehe, kGreen);
                });
            }
        }
        if (g.test([&] { return !charge.getVisible(); })) g([&] { charge.setVisible(true); });
    } else {
        if (g.test([&] { return charge.getVisible(); })) g([&] { charge.setVisible(false); });
    }
}

}  // namespace ver2
