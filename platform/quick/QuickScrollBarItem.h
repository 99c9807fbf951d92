// SPDX-License-Identifier: Apache-2.0
#pragma once
// The item behind the scroll bar component: a vertical bar inside a frame of the set thickness,
// an arrow button at each end and a dark thumb on a light groove, the widget bar's colours. The
// operator moves it with the mouse (arrows, groove, thumb), the keyboard once it has focus
// (Tab; arrows, Page Up/Down, Home, End) and the wheel; the message rows move it by touch.
// Every operator move stays within the range and is told to onMoved once; values set by the
// program tell nothing.
#include <QPointF>
#include <QQuickPaintedItem>
#include <algorithm>
#include <functional>

namespace ver2 {

class QuickScrollBarItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY valueChanged)
    Q_PROPERTY(int minimum READ minimum NOTIFY rangeChanged)
    Q_PROPERTY(int maximum READ maximum NOTIFY rangeChanged)

  public:
    explicit QuickScrollBarItem(QQuickItem* parent);
    int value() const { return value_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    int pageStep() const { return page_; }

    // Set by the program: no notification.
    void setRange(int minimum, int maximum);
    void setValue(int value);
    void setPageStep(int step) { page_ = std::max(1, step); }
    void setFrame(int pixels);
    void setMovable(bool movable) { setEnabled(movable); }

    // An operator move to `value`, kept within the range; tells onMoved when the value changed.
    // Nothing moves while the bar is disabled.
    void moveTo(int value);
    // Wheel turns as the widget bar takes them: three lines a notch, at most a page at once.
    void turnWheel(QPoint angleDelta);

    std::function<void(int)> onMoved;

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void valueChanged();
    void rangeChanged();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    struct Parts {
        QRectF inner, up, down, track, thumb;
    };
    Parts parts() const;
    bool movable() const { return isEnabled() && max_ > min_; }

    int value_ = 1, min_ = 1, max_ = 1, page_ = 8, frame_ = 2;
    double wheelRest_ = 0;
    bool dragging_ = false;
    double grabOffset_ = 0;
};

}  // namespace ver2
