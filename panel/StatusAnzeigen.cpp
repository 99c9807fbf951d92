// SPDX-License-Identifier: Apache-2.0
#include <string>

#include "panel/Design.h"
#include "panel/Ver2.h"
#include "support/Guard.h"
#include "support/Int16.h"

namespace ver2 {

// The display stage of the refresh: each item's field colour and picture, then the UPS charge
// as text and bar. An element is written only when what it shows differs.
void Ver2::StatusAnzeigen(Guard& guard) {
    guard.setTag("V2 WerteLesen # 8");
    for (int i = 1; i <= 7; ++i) {
        int32_t colour = kLightGrey;
        // Points at the catalogue's name, so an unchanged item copies no text.
        static const std::string kNoPicture;
        const std::string* picture = &kNoPicture;
        guard([&] {
            switch (fields_.DiagStatus[i]) {
                case 1:
                    colour = kLightGrey;
                    picture = &fields_.BildFarbig[i];
                    break;
                case 2:
                    colour = kYellow;
                    picture = &fields_.BildFarbig[i];
                    break;
                case 3:
                    colour = kRed;
                    picture = &fields_.BildFarbig[i];
                    break;
                default:
                    colour = kLightGrey;
                    picture = &fields_.BildGrau[i];
                    break;
            }
        });
        if (guard.test([&] { return elements_.DiagPic(i).getBackColor() != colour; }))
            guard([&] { elements_.DiagPic(i).setBackColor(colour); });
        if (guard.test([&] { return *picture != fields_.LetztesBild[i]; })) {
            guard([&] { elements_.DiagPic(i).setPicture(platform_.pictures.load(*picture)); });
            // Remembered also when loading failed: a missing file is reported once.
            guard([&] { fields_.LetztesBild[i] = *picture; });
        }
    }

    guard.setTag("V2 WerteLesen # 9");
    Label& charge = elements_.BatterieProz;
    if (guard.test([&] { return fields_.DiagStatus[7] >= 1 && fields_.DiagStatus[7] <= 3; })) {
        std::string text;
        guard([&] { text = std::to_string(fields_.DiagStatus[8]) + " %"; });
        // The caption remembers the percentage last drawn: the bar is redrawn only when it
        // changes.
        if (guard.test([&] { return charge.getCaption() != text; })) {
            guard([&] { charge.setCaption(text); });
            guard([&] {
                elements_.DiagPic(7).drawBox(fields_.BalkenX, fields_.BalkenY,
                                             fields_.BalkenX + fields_.BalkenBreite,
                                             fields_.BalkenY + fields_.BalkenHoehe, kWhite);
            });
            int16_t filled = 0;
            guard([&] {
                filled = floor16(static_cast<float>(fields_.DiagStatus[8]) * fields_.BalkenBreite /
                                 100.0f);
            });
            if (guard.test([&] { return filled > 0; })) {
                guard([&] {
                    elements_.DiagPic(7).drawBox(fields_.BalkenX, fields_.BalkenY,
                                                 fields_.BalkenX + filled,
                                                 fields_.BalkenY + fields_.BalkenHoehe, kGreen);
                });
            }
        }
        if (guard.test([&] { return !charge.getVisible(); }))
            guard([&] { charge.setVisible(true); });
    } else {
        if (guard.test([&] { return charge.getVisible(); }))
            guard([&] { charge.setVisible(false); });
    }
}

}  // namespace ver2
