// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickScrollBar.h"

#include <algorithm>

#include "platform/quick/QuickScrollBarItem.h"

namespace ver2 {

namespace {
QuickScrollBarItem& itemOf(QQuickItem& i) {
    return static_cast<QuickScrollBarItem&>(i);
}
}  // namespace

QuickScrollBar::QuickScrollBar(const ElementDesign& d, const ScrollBarDesign& s,
                               const TwipsScale& scale, const QuickDeliveryGate& gate,
                               QQuickItem* parent)
    : ElementOf(d, scale, new QuickScrollBarItem(parent)), ScrollBarState(s), gate_(gate) {
    QuickScrollBarItem& bar = itemOf(live());
    bar.setFrame(frameThickness);
    bar.setPageStep(pageStep);
    bar.setEnabled(enabled);
    showRange();
    bar.onMoved = [this](int v) { operatorMoved(v); };
}

QuickScrollBarItem* QuickScrollBar::bar() const {
    return static_cast<QuickScrollBarItem*>(item());
}

void QuickScrollBar::showRange() {
    QuickScrollBarItem& bar = itemOf(live());
    const int top = shownTop();
    bar.setRange(minimum, top);
    bar.setValue(std::clamp<int>(position, minimum, top));
}

void QuickScrollBar::operatorMoved(int value) {
    if (value == position) return;
    position = static_cast<int16_t>(value);
    if (!notify_) return;
    // Through the gate: a move while the panel shows a report waits until the box is closed.
    gate_([this] {
        if (notify_) notify_(scrollbar::ChangeEvent, {}, {}, {});
    });
}

Variant QuickScrollBar::getProperty(int32_t dispid) {
    live();
    return ScrollBarState::getProperty(dispid);
}

// The value is stored first; then what it changes is shown. The refresh property only counts:
// every property shows at once, so a refresh has nothing left to draw.
void QuickScrollBar::setProperty(int32_t dispid, const Variant& value) {
    QuickScrollBarItem& bar = itemOf(live());
    ScrollBarState::setProperty(dispid, value);
    switch (dispid) {
        case scrollbar::Position:
        case scrollbar::Maximum:
            showRange();
            break;
        case scrollbar::FrameThickness:
            bar.setFrame(frameThickness);
            break;
        case scrollbar::Enabled:
            bar.setEnabled(enabled);
            break;
        case scrollbar::Visible:
            bar.setVisible(visible);
            break;
        default:
            break;
    }
}

}  // namespace ver2
