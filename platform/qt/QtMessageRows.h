// SPDX-License-Identifier: Apache-2.0
#pragma once
// The message rows as a place to scroll: the wheel and a touch drag over the eight rows (texts,
// symbols and the gaps between them) move the scroll bar, exactly as the operator moving the
// bar itself would: within its range, one notification per move, through the delivery gate.
// A drag moves the list one message for each row pitch the finger travels, following the
// finger. Nothing moves while the bar is disabled, and with eight or fewer messages its range
// leaves nowhere to go.
#include <QObject>
#include <QRect>
#include <functional>

class QScrollBar;
class QWidget;

namespace ver2 {

class QtMessageRows : public QObject {
  public:
    // `surface` holds the rows, `bar` is the bar to move; `rows` gives, at the time of each
    // event, the rows' area in the surface's pixels and the pitch from one row to the next.
    struct Geometry {
        std::function<QRect()> area;
        std::function<int()> pitch;
    };
    QtMessageRows(QWidget* surface, QScrollBar* bar, Geometry rows);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool over(const QPointF& globalPos) const;
    QWidget* surface_;
    QScrollBar* bar_;
    Geometry rows_;
    bool dragging_ = false;
    double dragStartY_ = 0;
    int dragStartValue_ = 0;
};

}  // namespace ver2
