// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickLabelItem.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace ver2 {

// Returns the name as the system spells it, since the comparison ignores case. The list is kept
// from the first call on, so families installed later are not seen.
QString quickInstalledFamily(const QString& wanted) {
    // Asked once: every call builds the whole list anew.
    static const QStringList families = QFontDatabase::families();
    for (const QString& name : {wanted, QStringLiteral("DejaVu Sans")})
        for (const QString& f : families)
            if (f.compare(name, Qt::CaseInsensitive) == 0) return f;
    return wanted;
}

QuickLabelItem::QuickLabelItem(QQuickItem* parent, QColor back, bool oneLine)
    : QQuickPaintedItem(parent), back_(back), oneLine_(oneLine) {
    // The fill colour paints the whole field before paint() runs, which is why paint() draws
    // nothing but text and may return early on an empty one.
    setOpaquePainting(true);
    setFillColor(back);
}

void QuickLabelItem::setText(const QString& t) {
    // An equal text causes neither a repaint nor a signal.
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
    if (text_.isEmpty()) return;
    painter->setPen(Qt::black);
    painter->setFont(font_);
    const QRectF area(0, 0, width(), height());
    if (oneLine_) {
        // Measured with the same font the painter uses, or the ellipsis would fall in the wrong
        // place.
        const QString shown =
            QFontMetrics(font_).elidedText(text_, Qt::ElideRight, static_cast<int>(width()));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    } else {
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
    }
}

}  // namespace ver2
