// SPDX-License-Identifier: Apache-2.0
#include "panel/Ver2.h"
#include "support/Guard.h"
#include "support/Int16.h"

namespace ver2 {

// The eight message lines: row r shows message N - (r + p - 2) at scroll position p, so the
// newest message (and the stale warning) comes first. A row's caption is the only memory of
// what it shows; rows and their visibility are written only when they change.
void Ver2::TexteAnzeigen() {
    Guard guard{platform_.messageBox, "V2 TexteAnzeigen"};
    // The position is read afresh for every use: the operator may move it at any time.
    const auto message = [&](int16_t r) {
        const int16_t p = toInt16(elements_.ScrollBar.getProperty(scrollbar::Position));
        return sub16(fields_.MeldungAnzahl, sub16(add16(r, p), 2));
    };
    for (int16_t r = 1; r <= 8; ++r) {
        if (guard.test([&] { return fields_.MeldungAnzahl >= r; })) {
            if (guard.test([&] {
                    return elements_.InfoText(r).getCaption() != fields_.MeldungText[message(r)];
                })) {
                guard([&] { elements_.InfoText(r).setCaption(fields_.MeldungText[message(r)]); });
                guard([&] {
                    elements_.InfoSym(r).setPicture(
                        fields_.SymbolBild[fields_.MeldungSymbol[message(r)]]);
                });
            }
            if (guard.test([&] { return !elements_.InfoText(r).getVisible(); })) {
                guard([&] { elements_.InfoText(r).setVisible(true); });
                guard([&] { elements_.InfoSym(r).setVisible(true); });
            }
        } else {
            if (guard.test([&] { return elements_.InfoText(r).getVisible(); })) {
                guard([&] { elements_.InfoText(r).setVisible(false); });
                guard([&] { elements_.InfoSym(r).setVisible(false); });
            }
        }
    }
}

}  // namespace ver2
