// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/LabelLook.h"

#include <QFontMetrics>
#include <QPainter>
#include <string_view>

namespace ver2 {

// Builds a label's font from its design and paints its caption in black from the top left, elided
// to one line or wrapped as the caller's flag says.
QFont labelFont(const ElementDesign& design, int pixels) {
    QFont f;
    f.setFamilies({QString::fromUtf8(design.fontName), QStringLiteral("DejaVu Sans")});
    f.setBold(design.fontBold);
    f.setPixelSize(pixels);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

bool isMessageRow(const ElementDesign& design) {
    // The null test comes first, because a string_view must not be built from a null pointer.
    return design.name != nullptr && std::string_view(design.name) == "InfoText";
}

void paintLabelText(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
                    bool oneLine) {
    if (text.isEmpty()) return;
    painter.setPen(Qt::black);
    painter.setFont(font);
    if (oneLine) {
        // The width is cut down to whole pixels, so an area 100.7 wide elides at 100.
        const QString shown =
            QFontMetrics(font).elidedText(text, Qt::ElideRight, static_cast<int>(area.width()));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    } else {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
}

}  // namespace ver2
