// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtScrollBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "platform/Failure.h"
#include "platform/qtgui/ScrollBarLook.h"

namespace ver2 {

namespace {

using namespace scrollcolors;

// A vertical bar the operator can reach with the keyboard (Tab, arrows, Page Up/Down,
// Home/End, all handled by QAbstractSlider) and see: it paints itself with the shared scroll bar
// colours in the style's own geometry, so clicks still land where the style expects them.
class OperatorScrollBar : public QScrollBar {
  public:
    explicit OperatorScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        auto part = [&](QStyle::SubControl sc) {
            return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
        };
        QPainter p(this);
        p.fillRect(rect(), kGroove);
        const bool movable = isEnabled() && maximum() > minimum();
        paintArrowButton(p, part(QStyle::SC_ScrollBarSubLine), true,
                         movable && value() > minimum());
        paintArrowButton(p, part(QStyle::SC_ScrollBarAddLine), false,
                         movable && value() < maximum());
        if (movable) {
            const QRect thumb = part(QStyle::SC_ScrollBarSlider).adjusted(1, 0, -1, 0);
            const bool pressed = isSliderDown();
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kThumbEdge, 1));
            p.setBrush(pressed ? kThumbPressed : kThumb);
            p.drawRoundedRect(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            // Three grip lines across the middle, where the thumb is tall enough.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(kGrip, 1));
            const int w = thumb.width() / 3;
            for (int k = -1; k <= 1 && thumb.height() > 14; ++k) {
                const int y = thumb.center().y() + 3 * k;
                p.drawLine(thumb.center().x() - w / 2, y, thumb.center().x() + w / 2, y);
            }
        }
        if (hasFocus()) {
            // The keyboard's place: a teal ring just inside the frame.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(kFocus, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(1, 1, -1, -1));
        }
    }
};

// The frame is painted by the container; the Qt scroll bar fills what is inside it.
class FramedScrollBar : public QWidget {
  public:
    explicit FramedScrollBar(QWidget* parent) : QWidget(parent), bar_(new OperatorScrollBar(this)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusProxy(bar_);
    }
    QScrollBar* bar() const { return bar_; }
    void setFrame(int pixels) {
        if (pixels == frame_) return;
        frame_ = pixels;
        layoutBar();
        update();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), kFrame);
    }
    void resizeEvent(QResizeEvent*) override { layoutBar(); }

  private:
    void layoutBar() {
        const int f = std::clamp(frame_, 0, std::min(width(), height()) / 2);
        bar_->setGeometry(rect().adjusted(f, f, -f, -f));
    }
    QScrollBar* bar_;
    int frame_ = -1;
};

FramedScrollBar& widgetOf(QWidget& w) {
    return static_cast<FramedScrollBar&>(w);
}

}  // namespace

QtScrollBar::QtScrollBar(const ElementDesign& d, const ScrollBarDesign& s, const TwipsScale& scale,
                         const DeliveryGate& gate, QWidget* parent)
    : ElementOf(d, scale, new FramedScrollBar(parent)), ScrollBarState(s), gate_(gate) {
    FramedScrollBar& w = widgetOf(live());
    w.setFrame(frameThickness);
    QScrollBar* bar = w.bar();
    bar->setSingleStep(1);
    bar->setPageStep(pageStep);
    bar->setEnabled(enabled);
    showRange();
    moved_ =
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int v) { operatorMoved(v); });
}

QtScrollBar::~QtScrollBar() {
    QObject::disconnect(moved_);
}

QScrollBar* QtScrollBar::slider() const {
    return widgetOf(live()).bar();
}

void QtScrollBar::showRange() {
    QScrollBar* bar = slider();
    programmatic_ = true;
    const int top = shownTop();
    bar->setRange(minimum, top);
    bar->setValue(std::clamp<int>(position, minimum, top));
    programmatic_ = false;
}

void QtScrollBar::operatorMoved(int value) {
    if (programmatic_ || value == position) return;
    position = static_cast<int16_t>(value);
    if (!notify_) return;
    // Through the gate: a move while the panel shows a report waits until the box is closed.
    gate_([this] {
        if (notify_) notify_(scrollbar::ChangeEvent, {}, {}, {});
    });
}

Variant QtScrollBar::getProperty(int32_t dispid) {
    live();
    return ScrollBarState::getProperty(dispid);
}

// The value is stored first; then what it changes is shown. The refresh property only counts:
// every property shows at once, so a refresh has nothing left to draw.
void QtScrollBar::setProperty(int32_t dispid, const Variant& value) {
    FramedScrollBar& w = widgetOf(live());
    ScrollBarState::setProperty(dispid, value);
    switch (dispid) {
        case scrollbar::Position:
        case scrollbar::Maximum:
            showRange();
            break;
        case scrollbar::FrameThickness:
            w.setFrame(frameThickness);
            break;
        case scrollbar::Enabled:
            w.bar()->setEnabled(enabled);
            break;
        case scrollbar::Visible:
            w.setVisible(visible);
            break;
        default:
            break;
    }
}

}  // namespace ver2
