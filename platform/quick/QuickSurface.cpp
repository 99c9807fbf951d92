// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickSurface.h"

#include <QElapsedTimer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/quick/QuickPictureItem.h"
#include "platform/quick/QuickScrollBarItem.h"

namespace ver2 {

namespace {

class SurfaceItem : public QuickPictureItem {
  public:
    explicit SurfaceItem(QQuickItem* parent) : QuickPictureItem(parent, QColor(192, 192, 192)) {
        // The row labels and symbols take no touches and no wheel: both reach the surface.
        setAcceptTouchEvents(true);
    }
    QuickSurface::MessageRows rows;

  protected:
    void wheelEvent(QWheelEvent* event) override {
        if (!over(event->position()) || rows.bar.isNull()) {
            event->ignore();
            return;
        }
        rows.bar->turnWheel(event->angleDelta());
        event->accept();
    }

    void touchEvent(QTouchEvent* event) override {
        if (event->points().isEmpty() || rows.bar.isNull()) {
            event->ignore();
            return;
        }
        const QEventPoint& point = event->points().first();
        const double y = point.position().y();
        switch (event->type()) {
            case QEvent::TouchBegin:
                if (!over(point.position())) {
                    event->ignore();
                    return;
                }
                dragging_ = true;
                startY_ = lastY_ = sampleY_ = y;
                startValue_ = rows.bar->value();
                clock_.start();
                moved_.start();
                speed_ = 0;
                break;
            case QEvent::TouchUpdate:
                if (!dragging_) break;
                follow(y);
                break;
            case QEvent::TouchEnd:
                if (!dragging_) break;
                follow(y);
                flick();
                dragging_ = false;
                break;
            default:
                dragging_ = false;
                break;
        }
        event->accept();
    }

    void touchUngrabEvent() override { dragging_ = false; }

  private:
    bool over(QPointF at) const { return rows.area && rows.area().contains(at.toPoint()); }
    int pitch() const { return std::max(1, rows.pitch ? rows.pitch() : 1); }

    // The list follows the finger: pulling it up brings the older messages in. The finger's
    // speed is measured over stretches of at least 20 ms, so a burst of events is no flick.
    void follow(double y) {
        if (y != lastY_) moved_.start();
        lastY_ = y;
        const qint64 ms = clock_.elapsed();
        if (ms >= 20) {
            speed_ = (sampleY_ - y) / static_cast<double>(ms) * 1000.0;  // px/s, upwards
            sampleY_ = y;
            clock_.restart();
        }
        const int rowsMoved = static_cast<int>(std::trunc((startY_ - y) / pitch()));
        rows.bar->moveTo(startValue_ + rowsMoved);
    }

    // A release while the finger still moved fast carries the list on by what a quarter
    // second at that speed covers.
    void flick() {
        constexpr double kFlickSpeed = 600;  // px/s below which a release is no flick
        if (std::abs(speed_) < kFlickSpeed || moved_.elapsed() > 100) return;
        const int extra = static_cast<int>(std::lround(speed_ * 0.25 / pitch()));
        if (extra != 0) rows.bar->moveTo(rows.bar->value() + extra);
    }

    bool dragging_ = false;
    double startY_ = 0, lastY_ = 0, sampleY_ = 0, speed_ = 0;
    int startValue_ = 0;
    QElapsedTimer clock_, moved_;
};

SurfaceItem& itemOf(QQuickItem& i) {
    return static_cast<SurfaceItem&>(i);
}

}  // namespace

QuickSurface::QuickSurface(const ElementDesign& d, const TwipsScale& scale, QQuickItem* parent)
    : SurfaceCore(d, scale, new SurfaceItem(parent)) {}

void QuickSurface::setMessageRows(MessageRows r) {
    itemOf(live()).rows = std::move(r);
}

}  // namespace ver2
