// SPDX-License-Identifier: Apache-2.0
#pragma once
// Creates the panel's elements from the design table inside a host object (a widget or a Qt
// Quick item), in both Qt toolkits, and owns them; lengths map to pixels by the twips per pixel
// given at construction. The toolkit names its object type and element classes; each element
// class is made from (design, scale, parent object), the surface with the host as its parent,
// the scroll bar with its settings and the delivery gate besides. The font database starts
// loading when the toolkit is made (FontPreload.h).
#include <QRect>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Failure.h"
#include "platform/Toolkit.h"
#include "platform/qtgui/ElementView.h"
#include "platform/qtgui/FontPreload.h"
#include "platform/qtgui/ScrollBarCore.h"

namespace ver2 {

template <class Object, class SurfaceT, class PictureBoxT, class LabelT, class ImageT,
          class ScrollBarT>
class ToolkitCore : public Toolkit {
  public:
    Surface& createSurface(const ElementDesign& d) override {
        auto e = std::make_unique<SurfaceT>(d, scale_, host_);
        surface = e.get();
        owned_.push_back(std::move(e));
        return *surface;
    }
    PictureBox& createPictureBox(const ElementDesign& d) override { return make(pictureBoxes, d); }
    Label& createLabel(const ElementDesign& d) override { return make(labels, d); }
    Image& createImage(const ElementDesign& d) override { return make(images, d); }
    ScrollBarComponent& createScrollBar(const ElementDesign& d, const ScrollBarDesign& s) override {
        auto e = std::make_unique<ScrollBarT>(d, s, scale_, gate_, parentFor(d));
        scrollBar = e.get();
        owned_.push_back(std::move(e));
        if (surface != nullptr && surface->object() != nullptr) attachMessageRows();
        return *scrollBar;
    }

    // How the scroll bar's notifications reach the panel; by default at once.
    void setDeliveryGate(DeliveryGate gate) { gate_ = std::move(gate); }
    const DeliveryGate& deliveryGate() const { return gate_; }
    const TwipsScale& scale() const { return scale_; }

    SurfaceT* surface = nullptr;
    std::vector<PictureBoxT*> pictureBoxes;  // in design order
    std::vector<LabelT*> labels;
    std::vector<ImageT*> images;
    ScrollBarT* scrollBar = nullptr;

    PictureBoxT* pictureBox(int i) const {
        for (PictureBoxT* p : pictureBoxes)
            if (p->index == i) return p;
        return nullptr;
    }
    LabelT* label(const std::string& n, int i) const { return named(labels, n, i); }
    ImageT* image(const std::string& n, int i) const { return named(images, n, i); }

    // The message rows (texts and symbols) in the surface's pixels, and their pitch.
    QRect messageRowsArea() const {
        QRect area;
        for (LabelT* l : labels)
            if (l->name == "InfoText") area |= l->pixelRect();
        for (ImageT* m : images)
            if (m->name == "InfoSym") area |= m->pixelRect();
        return area;
    }
    int messageRowPitch() const {
        LabelT* first = label("InfoText", 1);
        LabelT* second = label("InfoText", 2);
        if (first == nullptr || second == nullptr) return 1;
        return std::max(1, second->pixelRect().top() - first->pixelRect().top());
    }

  protected:
    // The surface becomes a child of host at its top-left corner.
    ToolkitCore(Object* host, TwipsScale scale)
        : host_(host), scale_(scale), gate_([](std::function<void()> call) { call(); }) {
        preloadFontDatabase();
    }
    // The wheel and touches over the message rows move the scroll bar too; called once both the
    // surface and the bar exist.
    virtual void attachMessageRows() = 0;

  private:
    template <class T>
    T& make(std::vector<T*>& made, const ElementDesign& d) {
        auto e = std::make_unique<T>(d, scale_, parentFor(d));
        T& ref = *e;
        made.push_back(e.get());
        owned_.push_back(std::move(e));
        return ref;
    }
    template <class T>
    static T* named(const std::vector<T*>& made, const std::string& n, int i) {
        for (T* e : made)
            if (e->name == n && e->index == i) return e;
        return nullptr;
    }
    Object* parentFor(const ElementDesign& d) const {
        if (d.parent == nullptr) {
            if (surface == nullptr || surface->object() == nullptr)
                raise(err::ObjectRequired, "Object required", "Ver2");
            return surface->object();
        }
        // Only picture boxes hold other elements (the charge label inside the UPS picture).
        PictureBoxT* box =
            std::string_view(d.parent) == "DiagPic" ? pictureBox(d.parentIndex) : nullptr;
        if (box == nullptr || box->object() == nullptr)
            raise(err::ObjectRequired, "Object required", "Ver2");
        return box->object();
    }

    Object* host_;
    TwipsScale scale_;
    DeliveryGate gate_;
    std::deque<std::unique_ptr<ElementView<Object>>> owned_;
};

}  // namespace ver2
