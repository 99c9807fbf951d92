// SPDX-License-Identifier: Apache-2.0
#include "panel/Ver2.h"
#include "support/Guard.h"
#include "support/Int16.h"

namespace ver2 {

// The eight message lines: row r shows message N - (r + p - 2) at scroll position p, so the
// newest message (and the stale warning) comes first. A row's caption is the only memory of
// what it shows; rows and their visibility are written only when they change.
void Ver2::TexteAnzeigen() {
    Guard g{platform_.messageBox, "V2 TexteAnzeigen"};
    // The position is read afresh for every use: the operator may move it at any time.
    const auto message = [&](int16_t r) {
        const int16_t p = toInt16(e_.ScrollBar.getProperty(scrollbar::Position));
        return sub16(f_.MeldungAnzahl, sub16(add16(r, p), 2));
    };
    for (int16_t r = 1; r <= 8; ++r) {
        if (g.test([&] { return f_.MeldungAnzahl >= r; })) {
            if (g.test([&] { return e_.InfoText(r).getCaption() != f_.MeldungText[message(r)]; })) {
                g([&] { e_.InfoText(r).setCaption(f_.MeldungText[message(r)]); });
                g([&] { e_.InfoSym(r).setPicture(f_.SymbolBild[f_.MeldungSymbol[message(r)]]); });
            }
            if (g.test([&] { return !e_.InfoText(r).getVisible(); })) {
                g([&] { e_.InfoText(r).setVisible(true); });
                g([&] { e_.InfoSym(r).setVisible(true); });
            }
        } else {
            if (g.test([&] { return e_.InfoText(r).getVisible(); })) {
                g([&] { e_.InfoText(r).setVisible(false); });
                g([&] { e_.InfoSym(r).setVisible(false); });
            }
        }
    }
}

}  // namespace ver2
