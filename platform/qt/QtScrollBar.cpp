#include "platform/qt/QtScrollBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/Failure.h"

namespace ver2 {

namespace {

// The frame is painted by the container; the Qt scroll bar fills what is inside it.
class FramedScrollBar : public QWidget {
  public:
    explicit FramedScrollBar(QWidget* parent)
        : QWidget(parent), bar_(new QScrollBar(Qt::Vertical, this)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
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
        painter.fillRect(event->rect(), QColor(64, 64, 64));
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
    : QtElement(d, scale, new FramedScrollBar(parent)), ScrollBarState(s), gate_(gate) {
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
    const int top = std::max<int>(minimum, maximum - (pageStep - 1));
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
