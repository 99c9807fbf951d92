// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtLabel.h"

#include <QPaintEvent>
#include <QPainter>

namespace ver2 {

QtLabelWidget::QtLabelWidget(QWidget* parent, QColor back, bool oneLine)
    : QWidget(parent), back_(back), oneLine_(oneLine) {
    // Holds because paintEvent fills the whole exposed area with back_; Qt then skips erasing it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtLabelWidget::setText(const QString& t) {
    if (t == text_) return;
    text_ = t;
    update();
}

void QtLabelWidget::setTextFont(const QFont& f) {
    if (f == font()) return;
    setFont(f);
    update();
}

void QtLabelWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), back_);
    // The text is laid out in the full widget rectangle, not the exposed part, so partial repaints
    // keep its position.
    paintLabelText(painter, QRectF(rect()), text_, font(), oneLine_);
}

}  // namespace ver2
