// SPDX-License-Identifier: Apache-2.0
#pragma once
// The scroll bar component that pages the message list, in both Qt toolkits: its properties
// addressed by dispatch id, shown on a vertical bar inside a frame of the set thickness. The
// operator reaches only 1..max(1, maximum - 7), a page being eight lines; each operator move
// raises notification 9 through the toolkit's delivery gate. Positions set by the panel stay
// exactly as set and raise nothing. The toolkit gives the element (Element: QtElement or
// QuickElement) and the bar the operator moves (View), which offers
//   void setRange(int minimum, int maximum);  void setValue(int);  set by the program: silent
//   void setPageStep(int);  void setFrame(int pixels);  void setMovable(bool);
//   std::function<void(int)> onMoved;         told each operator move, once
#include <algorithm>
#include <functional>

#include "platform/ElementState.h"
#include "platform/ScrollBarComponent.h"
#include "platform/ScrollBarState.h"
#include "platform/qtgui/TwipsScale.h"

namespace ver2 {

// How the scroll bar's notifications reach the panel: the toolkit's gate runs the call, at once
// or once a report box is closed.
using DeliveryGate = std::function<void(std::function<void()>)>;

template <class Element, class View>
class ScrollBarCore : public ElementOf<ScrollBarComponent, Element>, public ScrollBarState {
  public:
    ~ScrollBarCore() override {
        // The bar belongs to the window and may outlive the component.
        if (auto* bar = static_cast<View*>(this->object())) bar->onMoved = nullptr;
    }
    Variant getProperty(int32_t dispid) override {
        this->live();
        return ScrollBarState::getProperty(dispid);
    }
    // The value is stored first; then what it changes is shown. The refresh property only
    // counts: every property shows at once, so a refresh has nothing left to draw.
    void setProperty(int32_t dispid, const Variant& value) override {
        View& bar = view();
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
                bar.setMovable(enabled);
                break;
            case scrollbar::Visible:
                bar.setVisible(visible);
                break;
            default:
                break;
        }
    }
    void setNotification(ScrollBarComponent::Notification handler) override {
        notify_ = std::move(handler);
    }

  protected:
    ScrollBarCore(const ElementDesign& d, const ScrollBarDesign& s, const TwipsScale& scale,
                  const DeliveryGate& gate, View* shown)
        : ElementOf<ScrollBarComponent, Element>(d, scale, shown), ScrollBarState(s), gate_(gate) {
        View& bar = view();
        bar.setFrame(frameThickness);
        bar.setPageStep(pageStep);
        bar.setMovable(enabled);
        showRange();
        bar.onMoved = [this](int v) { operatorMoved(v); };
    }

  private:
    View& view() const { return static_cast<View&>(this->live()); }

    // The operator's range and the thumb, from maximum and position.
    void showRange() {
        View& bar = view();
        const int top = shownTop();
        bar.setRange(minimum, top);
        bar.setValue(std::clamp<int>(position, minimum, top));
    }

    void operatorMoved(int value) {
        if (value == position) return;
        position = static_cast<int16_t>(value);
        if (!notify_) return;
        // Through the gate: a move while the panel shows a report waits until the box is closed.
        gate_([this] {
            if (notify_) notify_(scrollbar::ChangeEvent, {}, {}, {});
        });
    }

    const DeliveryGate& gate_;
    ScrollBarComponent::Notification notify_;
};

}  // namespace ver2
