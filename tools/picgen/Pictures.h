// SPDX-License-Identifier: Apache-2.0
// The panel's pictures, drawn with QPainter: status pictograms, message symbols, background.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace picgen {

enum class Item { Cab, Fan, Volt, Batt, HD, Temp, Accu };

// Pixel geometry of the panel's elements in one layout, derived from the design twips the way
// the panel places them (large layout: twips / 15; small layout: scaled and floored to pixels).
struct Layout {
    int width = 0;   // 800 or 1280
    int height = 0;  // 448 or 765
    QRect cabinet;
    QRect status[5];  // items 2 to 6
    QRect ups;
    QRect chargeText;  // inside the UPS picture box
    QRect chargeBar;   // inside the UPS picture box, full length
    QRect messageText[8];
    QRect messageSymbol[8];
    QRect version[2];
    QRect scrollBar;
    int pictureSize = 0;  // status pictures are square and fit the box
    int symbolSize = 0;   // message symbol files are square
    int symbolInk = 0;    // symbol drawing height (the small layout's image is a row shorter)
};

Layout largeLayout();
Layout smallLayout();

// File stem of an item's picture group, "Cab", "Fan", ...
QString itemStem(Item item);

// Status pictogram with transparent surroundings; `grey` gives the faded "not monitored" look.
QImage statusPicture(Item item, const Layout& layout, bool grey);

// Message symbol n (1 warning, 2 error, 3 information, 4 maintenance).
QImage messageSymbol(int n, const Layout& layout);

// Background of the control surface, opaque. Needs the DejaVu fonts registered (loadFonts).
QImage background(const Layout& layout);

// Registers the packaged DejaVu Sans faces by file path so text looks the same everywhere.
// Returns an empty string on success, otherwise a one-line reason.
QString loadFonts();

// Every colour the backgrounds draw text in, with the ground it is drawn on.
struct TextColour {
    const char* what;
    QColor text, ground;
};
std::vector<TextColour> textColours();
// The smallest text the backgrounds draw, in pixels (the small layout's notes).
int smallestTextPixels();
// The contrast ratio of two colours as the web accessibility guidelines define it (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace picgen
