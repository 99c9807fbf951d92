// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickLabel.h"

#include <string_view>

#include "platform/quick/QuickLabelItem.h"

namespace ver2 {

namespace {

// The cast needs no check, because the constructor below hands the base a QuickLabelItem.
QuickLabelItem& itemOf(QQuickItem& i) {
    return static_cast<QuickLabelItem&>(i);
}

// The message rows: one line each, however long the message.
bool isMessageRow(const ElementDesign& d) {
    // The null test must come first, as a string_view cannot be built from a null pointer.
    return d.name != nullptr && std::string_view(d.name) == "InfoText";
}

QFont designFont(const QString& family, bool bold, int pixels) {
    QFont f(family);
    f.setBold(bold);
    f.setPixelSize(pixels);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace

QuickLabel::QuickLabel(const ElementDesign& d, const TwipsScale& scale, QQuickItem* parent)
    : ElementOf(d, scale, new QuickLabelItem(parent, colorOf(d.backColor), isMessageRow(d))),
      backColor(d.backColor),
      caption(d.caption) {
    QuickLabelItem& i = itemOf(live());
    const QString family = quickInstalledFamily(QString::fromUtf8(d.fontName));
    // A design without a font gets 12 pixels, which is also what 9 points give at 15 twips per
    // pixel: 9 * 20 / 15.
    i.setTextFont(designFont(family, d.fontBold, hasFont ? fontPixels() : 12));
    i.setText(QString::fromStdString(caption));
}

const std::string& QuickLabel::getCaption() {
    // Called only for its throw, so that reading the caption of a destroyed item fails as writing
    // it does.
    live();
    return caption;
}

void QuickLabel::setCaption(const std::string& c) {
    itemOf(live()).setText(QString::fromStdString(c));
    caption = c;
}

bool QuickLabel::getVisible() {
    live();
    return visible;
}

void QuickLabel::setVisible(bool v) {
    live().setVisible(v);
    visible = v;
}

// Runs when a stored font size differs from the last; family and weight are kept from the item's
// current font.
void QuickLabel::fontChanged() {
    QuickLabelItem& i = itemOf(live());
    QFont f = i.textFont();
    f.setPixelSize(fontPixels());
    i.setTextFont(f);
}

}  // namespace ver2
