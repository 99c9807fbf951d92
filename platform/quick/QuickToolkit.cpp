// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickToolkit.h"

#include <algorithm>

#include "platform/Failure.h"
#include "platform/quick/QuickScrollBarItem.h"

namespace ver2 {

// Builds each element under the item that parentFor picks, keeps it alive in owned_ and leaves a
// plain pointer in the public members for lookups. The order of calls matters: the surface comes
// first and a picture box before anything placed inside it, otherwise parentFor raises. Creating
// the scroll bar also hands the surface callbacks that compute the message rows' area and pitch
// from the labels and images present at that moment.
QuickToolkit::QuickToolkit(QQuickItem* host, TwipsScale scale)
    : host_(host), scale_(scale), gate_([](std::function<void()> call) { call(); }) {}

QQuickItem* QuickToolkit::parentFor(const ElementDesign& d) const {
    if (d.parent == nullptr) {
        if (surface == nullptr || surface->item() == nullptr)
            raise(err::ObjectRequired, "Object required", "Ver2");
        return surface->item();
    }
    // Only picture boxes hold other elements (the charge label inside the UPS picture).
    QuickPictureBox* box =
        std::string_view(d.parent) == "DiagPic" ? pictureBox(d.parentIndex) : nullptr;
    // The box may be listed while its item is already gone, so both are checked.
    if (box == nullptr || box->item() == nullptr)
        raise(err::ObjectRequired, "Object required", "Ver2");
    return box->item();
}

Surface& QuickToolkit::createSurface(const ElementDesign& d) {
    auto e = std::make_unique<QuickSurface>(d, scale_, host_);
    surface = e.get();
    owned_.push_back(std::move(e));
    return *surface;
}

PictureBox& QuickToolkit::createPictureBox(const ElementDesign& d) {
    // parentFor may raise; nothing has been listed yet at that point, so a failed call leaves the
    // toolkit as it was.
    auto e = std::make_unique<QuickPictureBox>(d, scale_, parentFor(d));
    QuickPictureBox& ref = *e;
    // The plain pointer is taken before the move below, which leaves e null.
    pictureBoxes.push_back(e.get());
    owned_.push_back(std::move(e));
    return ref;
}

Label& QuickToolkit::createLabel(const ElementDesign& d) {
    auto e = std::make_unique<QuickLabel>(d, scale_, parentFor(d));
    QuickLabel& ref = *e;
    labels.push_back(e.get());
    owned_.push_back(std::move(e));
    return ref;
}

Image& QuickToolkit::createImage(const ElementDesign& d) {
    auto e = std::make_unique<QuickImage>(d, scale_, parentFor(d));
    QuickImage& ref = *e;
    images.push_back(e.get());
    owned_.push_back(std::move(e));
    return ref;
}

ScrollBarComponent& QuickToolkit::createScrollBar(const ElementDesign& d,
                                                  const ScrollBarDesign& s) {
    // The bar keeps a reference to gate_ and no copy, so a gate set later through setDeliveryGate
    // also serves a bar that already exists.
    auto e = std::make_unique<QuickScrollBar>(d, s, scale_, gate_, parentFor(d));
    scrollBar = e.get();
    owned_.push_back(std::move(e));
    // Touches and the wheel over the message rows move this bar too.
    if (surface != nullptr && surface->item() != nullptr)
        surface->setMessageRows({[this] { return messageRowsArea(); },
                                 [this] { return messageRowPitch(); }, scrollBar->bar()});
    return *scrollBar;
}

QuickPictureBox* QuickToolkit::pictureBox(int i) const {
    for (QuickPictureBox* p : pictureBoxes)
        if (p->index == i) return p;
    return nullptr;
}

QuickLabel* QuickToolkit::label(const std::string& n, int i) const {
    for (QuickLabel* l : labels)
        if (l->name == n && l->index == i) return l;
    return nullptr;
}

QRect QuickToolkit::messageRowsArea() const {
    // Starts empty and grows to the rectangle around all matching elements, which takes in the
    // gaps between them. With no rows it stays empty and contains no point.
    QRect area;
    for (QuickLabel* l : labels)
        if (l->name == "InfoText") area |= l->pixelRect();
    for (QuickImage* m : images)
        if (m->name == "InfoSym") area |= m->pixelRect();
    return area;
}

int QuickToolkit::messageRowPitch() const {
    QuickLabel* first = label("InfoText", 1);
    QuickLabel* second = label("InfoText", 2);
    if (first == nullptr || second == nullptr) return 1;
    // Rows with tops at 40 and 64 give a pitch of 24. The result is at least 1 because the surface
    // divides finger travel by it.
    return std::max(1, second->pixelRect().top() - first->pixelRect().top());
}

}  // namespace ver2
