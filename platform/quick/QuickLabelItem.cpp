// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickLabelItem.h"

#include <QFontInfo>

#include "platform/qtgui/LabelLook.h"

namespace ver2 {

// Keeps a label's text and font until the scene asks for them to be painted. The setters ignore
// equal values, so only a real change schedules a repaint, and paint() draws whatever text and
// font are stored by then.
QuickLabelItem::QuickLabelItem(QQuickItem* parent, QColor back, bool oneLine)
    : QQuickPaintedItem(parent), back_(back), oneLine_(oneLine) {
    setOpaquePainting(true);
    setFillColor(back);
}

void QuickLabelItem::setText(const QString& t) {
    if (t == text_) return;
    text_ = t;
    update();
    Q_EMIT textChanged();
}

void QuickLabelItem::setTextFont(const QFont& f) {
    if (f == font_) return;
    font_ = f;
    update();
}

void QuickLabelItem::paint(QPainter* painter) {
    paintLabelText(*painter, QRectF(0, 0, width(), height()), text_, font_, oneLine_);
}

QString QuickLabelItem::fontFamily() const {
    return QFontInfo(font_).family();
}

}  // namespace ver2
