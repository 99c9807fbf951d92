// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtScrollBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "platform/qtgui/ScrollBarLook.h"

namespace ver2 {

namespace {

using namespace scrollcolors;

// A vertical bar the operator can reach with the keyboard (Tab, arrows, Page Up/Down,
// Home/End, all handled by QAbstractSlider) and see: it paints itself with the shared scroll bar
// look in the style's own geometry, so clicks still land where the style expects them.
class OperatorScrollBar : public QScrollBar {
  public:
    explicit OperatorScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
        setFocusPolicy(Qt::StrongFocus);
        setSingleStep(1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        auto part = [&](QStyle::SubControl sc) {
            return QRectF(style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this));
        };
        ScrollBarParts parts;
        parts.groove = QRectF(rect());
        parts.up = part(QStyle::SC_ScrollBarSubLine);
        parts.down = part(QStyle::SC_ScrollBarAddLine);
        parts.thumb = part(QStyle::SC_ScrollBarSlider).adjusted(1, 0, -1, 0);
        if (hasFocus()) parts.focusRing = QRectF(rect().adjusted(1, 1, -1, -1));
        // With minimum equal to maximum there is nowhere to go, so an enabled bar still counts as
        // not movable.
        parts.movable = isEnabled() && maximum() > minimum();
        parts.canGoUp = value() > minimum();
        parts.canGoDown = value() < maximum();
        parts.pressed = isSliderDown();
        QPainter p(this);
        paintScrollBar(p, parts);
    }
};

}  // namespace

QtFramedScrollBar::QtFramedScrollBar(QWidget* parent)
    : QWidget(parent), bar_(new OperatorScrollBar(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusProxy(bar_);
    // Qt emits valueChanged for program changes too; programmatic_ filters those out, leaving the
    // operator's moves. An empty onMoved is skipped.
    QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!programmatic_ && onMoved) onMoved(v);
    });
}

void QtFramedScrollBar::setRange(int minimum, int maximum) {
    // Narrowing the range can clamp the value, and valueChanged is then emitted inside the call:
    // at value 12, setRange(0, 5) moves the bar to 5 unreported. The flag must therefore stay set
    // until the call returns.
    programmatic_ = true;
    bar_->setRange(minimum, maximum);
    programmatic_ = false;
}

void QtFramedScrollBar::setValue(int value) {
    programmatic_ = true;
    bar_->setValue(value);
    programmatic_ = false;
}

void QtFramedScrollBar::setPageStep(int step) {
    bar_->setPageStep(step);
}

void QtFramedScrollBar::setFrame(int pixels) {
    // frame_ starts at -1, so a first setFrame(0) still lays out the bar.
    if (pixels == frame_) return;
    frame_ = pixels;
    layoutBar();
    update();
}

void QtFramedScrollBar::setMovable(bool movable) {
    bar_->setEnabled(movable);
}

void QtFramedScrollBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), kFrame);
}

void QtFramedScrollBar::layoutBar() {
    // Limits the frame to half the shorter side, so the inner rectangle never gets a negative
    // size: in a 20 by 100 widget a frame of 15 becomes 10 and leaves width 0. The initial -1
    // counts as 0.
    const int f = std::clamp(frame_, 0, std::min(width(), height()) / 2);
    bar_->setGeometry(rect().adjusted(f, f, -f, -f));
}

QtScrollBar::QtScrollBar(const ElementDesign& d, const ScrollBarDesign& s, const TwipsScale& scale,
                         const DeliveryGate& gate, QWidget* parent)
    : ScrollBarCore(d, s, scale, gate, new QtFramedScrollBar(parent)) {}

QScrollBar* QtScrollBar::slider() const {
    // The cast holds because the constructor always passes a QtFramedScrollBar; live() throws once
    // that widget is destroyed.
    return static_cast<QtFramedScrollBar&>(live()).bar();
}

}  // namespace ver2
