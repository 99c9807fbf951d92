// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickScrollBarItem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/qtgui/ScrollBarLook.h"

namespace ver2 {

namespace {

using namespace scrollcolors;

}  // namespace

// Turns mouse, key and wheel input into calls of moveTo(), which alone calls onMoved; the
// program's own changes go through setValue() and setRange(). Both ways keep value_ within min_
// and max_. parts() derives the geometry from these afresh for painting and for hit testing alike,
// so a click meets what the current value shows.
QuickScrollBarItem::QuickScrollBarItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(true);
    setFillColor(kFrame);
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
}

void QuickScrollBarItem::setRange(int minimum, int maximum) {
    // A reversed range collapses onto its minimum, (5, 2) to 5..5, which also keeps the bounds of
    // std::clamp in order.
    maximum = std::max(minimum, maximum);
    if (minimum == min_ && maximum == max_) return;
    min_ = minimum;
    max_ = maximum;
    value_ = std::clamp(value_, min_, max_);
    update();
    Q_EMIT rangeChanged();
}

void QuickScrollBarItem::setValue(int v) {
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    update();
    Q_EMIT valueChanged();
}

void QuickScrollBarItem::setFrame(int pixels) {
    if (pixels == frame_) return;
    frame_ = pixels;
    update();
}

void QuickScrollBarItem::moveTo(int v) {
    if (!movable()) return;
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    // Stored before onMoved runs, so the callback already reads the new value.
    setValue(v);
    if (onMoved) onMoved(v);
}

void QuickScrollBarItem::turnWheel(QPoint angleDelta) {
    const int delta = angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
    // Fractions of a line wait in wheelRest_ for the next turn: two turns of 30 give 0.75, then
    // 1.5, which moves one line and keeps 0.5.
    const double steps = 3.0 * delta / 120.0 + wheelRest_;
    int whole = static_cast<int>(std::trunc(steps));
    wheelRest_ = steps - whole;
    // Lines beyond a page are dropped, not carried over: with a page of 8, a delta of 480 asks for
    // 12 lines and moves 8.
    whole = std::clamp(whole, -page_, page_);
    // Turning away from the operator shows the earlier messages.
    if (whole != 0) moveTo(value_ - whole);
}

QuickScrollBarItem::Parts QuickScrollBarItem::parts() const {
    Parts p;
    const double w = width(), h = height();
    const double f = std::clamp<double>(frame_, 0, std::min(w, h) / 2);
    p.inner = QRectF(f, f, w - 2 * f, h - 2 * f);
    // Square buttons, flattened when the bar is too short, so that the two never overlap.
    const double button = std::min(p.inner.width(), p.inner.height() / 2);
    p.up = QRectF(p.inner.left(), p.inner.top(), p.inner.width(), button);
    p.down = QRectF(p.inner.left(), p.inner.bottom() - button, p.inner.width(), button);
    p.track = QRectF(p.inner.left(), p.up.bottom(), p.inner.width(),
                     std::max(0.0, p.down.top() - p.up.bottom()));
    if (max_ > min_ && p.track.height() > 0) {
        const double span = max_ - min_;
        // The thumb's share of the track is a page's share of span plus page: 100 px, range 1..25
        // and page 8 give 100 * 8 / 32 = 25 px. It keeps at least 16 px, or the whole of a shorter
        // track.
        const double length = std::clamp(p.track.height() * page_ / (span + page_),
                                         std::min(16.0, p.track.height()), p.track.height());
        const double top =
            p.track.top() + (p.track.height() - length) * (value_ - min_) / std::max(1.0, span);
        p.thumb = QRectF(p.track.left(), top, p.track.width(), length);
    }
    return p;
}

void QuickScrollBarItem::paint(QPainter* painter) {
    const Parts r = parts();
    ScrollBarParts shown;
    shown.groove = r.inner;
    shown.up = r.up;
    shown.down = r.down;
    shown.thumb = r.thumb;
    if (hasActiveFocus()) shown.focusRing = QRectF(1, 1, width() - 2, height() - 2);
    shown.movable = movable();
    shown.canGoUp = value_ > min_;
    shown.canGoDown = value_ < max_;
    shown.pressed = dragging_;
    paintScrollBar(*painter, shown);
}

void QuickScrollBarItem::mousePressEvent(QMouseEvent* event) {
    forceActiveFocus(Qt::MouseFocusReason);
    const Parts r = parts();
    const QPointF at = event->position();
    event->accept();
    if (r.up.contains(at)) {
        moveTo(value_ - 1);
    } else if (r.down.contains(at)) {
        moveTo(value_ + 1);
    } else if (r.thumb.contains(at)) {
        dragging_ = true;
        // Remembers where on the thumb it was gripped, so it doesn't jump to the pointer on the
        // first move.
        grabOffset_ = at.y() - r.thumb.top();
        update();
    } else if (r.track.contains(at) && !r.thumb.isEmpty()) {
        moveTo(at.y() < r.thumb.top() ? value_ - page_ : value_ + page_);
    }
}

void QuickScrollBarItem::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const Parts r = parts();
    const double room = r.track.height() - r.thumb.height();
    if (room <= 0) return;
    // With 75 px of room and range 1..25, a thumb top 30 px down the track is a share of 0.4, so
    // 9.6 rounds to 10 and the value becomes 11.
    const double share = (event->position().y() - grabOffset_ - r.track.top()) / room;
    moveTo(min_ + static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * (max_ - min_))));
}

void QuickScrollBarItem::mouseReleaseEvent(QMouseEvent*) {
    if (!dragging_) return;
    dragging_ = false;
    update();
}

void QuickScrollBarItem::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            moveTo(value_ - 1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            moveTo(value_ + 1);
            break;
        case Qt::Key_PageUp:
            moveTo(value_ - page_);
            break;
        case Qt::Key_PageDown:
            moveTo(value_ + page_);
            break;
        case Qt::Key_Home:
            moveTo(min_);
            break;
        case Qt::Key_End:
            moveTo(max_);
            break;
        default:
            // Leaves other keys to the parent item.
            event->ignore();
            return;
    }
    event->accept();
}

void QuickScrollBarItem::wheelEvent(QWheelEvent* event) {
    turnWheel(event->angleDelta());
    event->accept();
}

void QuickScrollBarItem::focusInEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusInEvent(event);
    // The focus ring depends on the focus, so gaining it needs a repaint.
    update();
}

void QuickScrollBarItem::focusOutEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusOutEvent(event);
    update();
}

}  // namespace ver2
