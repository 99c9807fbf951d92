// SPDX-License-Identifier: Apache-2.0
#pragma once
// How a label looks in both Qt toolkits: its font and its text. The font is the design family,
// bold as designed, in whole pixels, else DejaVu Sans as the packaged fallback; which of them is
// installed is settled when the label is first painted, so building the panel does not wait for
// the font database. The text is black, left and top aligned and wrapped at word boundaries like
// the panel's original labels; a message row (InfoText) keeps to one line and ends a caption
// longer than the row with an ellipsis (the caption itself stays whole).
#include <QFont>
#include <QRectF>
#include <QString>

#include "platform/Toolkit.h"

class QPainter;

namespace ver2 {

// The label's font at the given pixel size.
QFont labelFont(const ElementDesign& design, int pixels);

// The message rows: one line each, however long the message.
bool isMessageRow(const ElementDesign& design);

// Paints the text into `area` (the label's own rectangle); nothing for an empty text.
void paintLabelText(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
                    bool oneLine);

}  // namespace ver2
