// SPDX-License-Identifier: Apache-2.0
#pragma once
// The scroll bar component as widgets (ScrollBarCore.h): a vertical Qt scroll bar inside a frame
// of the set thickness, painted with the shared scroll bar look. The operator moves it with the
// mouse, or with the keyboard once it has focus (Tab; arrows, Page Up/Down, Home, End).
#include <QWidget>
#include <functional>

#include "platform/qt/QtElement.h"
#include "platform/qtgui/ScrollBarCore.h"

class QScrollBar;

namespace ver2 {

// The frame, painted by this widget, around the Qt scroll bar that fills what is inside it.
class QtFramedScrollBar : public QWidget {
  public:
    explicit QtFramedScrollBar(QWidget* parent);
    QScrollBar* bar() const { return bar_; }
    // Set by the program: no notification.
    void setRange(int minimum, int maximum);
    void setValue(int value);
    void setPageStep(int step);
    void setFrame(int pixels);
    void setMovable(bool movable);
    std::function<void(int)> onMoved;  // each operator move, once

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent*) override { layoutBar(); }

  private:
    void layoutBar();
    QScrollBar* bar_;
    int frame_ = -1;
    bool programmatic_ = false;
};

class QtScrollBar : public ScrollBarCore<QtElement, QtFramedScrollBar> {
  public:
    QtScrollBar(const ElementDesign& design, const ScrollBarDesign& settings,
                const TwipsScale& scale, const DeliveryGate& gate, QWidget* parent);

    // The Qt scroll bar the operator moves (for hosts and tests that drive it).
    QScrollBar* slider() const;
};

}  // namespace ver2
