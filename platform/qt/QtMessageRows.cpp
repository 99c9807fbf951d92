// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtMessageRows.h"

#include <QCoreApplication>
#include <QRect>
#include <QScrollBar>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ver2 {

// Filters the surface's events so that wheel turns and touch drags over the rows move the bar. The
// surface is also the QObject parent, so the filter is deleted along with it.
QtMessageRows::QtMessageRows(QWidget* surface, QScrollBar* bar, Geometry rows)
    : QObject(surface), surface_(surface), bar_(bar), rows_(std::move(rows)) {
    // Touches on the row labels, which take none themselves, reach the surface.
    surface_->setAttribute(Qt::WA_AcceptTouchEvents);
    surface_->installEventFilter(this);
}

// The area is in the surface's pixels, so the global position is mapped there first; it is asked
// for anew at each call, so a moved or resized row counts at once.
bool QtMessageRows::over(const QPointF& globalPos) const {
    return rows_.area().contains(surface_->mapFromGlobal(globalPos).toPoint());
}

bool QtMessageRows::eventFilter(QObject* watched, QEvent* event) {
    if (watched != surface_) return false;
    switch (event->type()) {
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (!over(wheel->globalPosition())) return false;
            // The bar turns the wheel into steps itself; a disabled bar takes none.
            QWheelEvent forwarded(QPointF(bar_->rect().center()), wheel->globalPosition(),
                                  wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                                  wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                  wheel->source(), wheel->pointingDevice());
            // Delivery is synchronous, so an event on the stack is enough.
            QCoreApplication::sendEvent(bar_, &forwarded);
            return true;
        }
        case QEvent::TouchBegin: {
            auto* touch = static_cast<QTouchEvent*>(event);
            if (touch->points().isEmpty() || !over(touch->points().first().globalPosition()))
                return false;
            // The drag keeps its starting point and the bar's value there; each update is worked
            // out from these two, so rounding does not add up from one update to the next.
            dragging_ = true;
            dragStartY_ = touch->points().first().globalPosition().y();
            dragStartValue_ = bar_->value();
            // Qt sends the updates and the end of a touch only to a widget whose TouchBegin was
            // accepted.
            event->accept();
            return true;
        }
        case QEvent::TouchUpdate: {
            auto* touch = static_cast<QTouchEvent*>(event);
            if (!dragging_ || touch->points().isEmpty()) return dragging_;
            const int pitch = std::max(1, rows_.pitch());
            // The list follows the finger: pulling it up brings the older messages in.
            const double travelled = dragStartY_ - touch->points().first().globalPosition().y();
            // Truncation treats both directions alike: with a pitch of 20, 50 pixels up give 2
            // rows and 50 down give -2, so a bar that started at 5 goes to 7 or 3.
            const int rowsMoved = static_cast<int>(std::trunc(travelled / pitch));
            if (bar_->isEnabled()) {
                const int wanted =
                    std::clamp(dragStartValue_ + rowsMoved, bar_->minimum(), bar_->maximum());
                if (wanted != bar_->value()) bar_->setValue(wanted);
            }
            // The update is consumed even when the bar is disabled or already at its limit.
            return true;
        }
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            const bool was = dragging_;
            dragging_ = false;
            return was;
        }
        default:
            return false;
    }
}

}  // namespace ver2
