// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtToolkit.h"

#include <algorithm>

#include "platform/Failure.h"
#include "platform/qt/QtMessageRows.h"
#include "platform/qtgui/FontPreload.h"

namespace ver2 {

// The font database loads on the application's worker while the panel is built.
QtToolkit::QtToolkit(QWidget* host, TwipsScale scale)
    : host_(host), scale_(scale), gate_([](std::function<void()> call) { call(); }) {
    preloadFontDatabase();
}

QWidget* QtToolkit::parentFor(const ElementDesign& d) const {
    if (d.parent == nullptr) {
        if (surface == nullptr || surface->widget() == nullptr)
            raise(err::ObjectRequired, "Object required", "Ver2");
        return surface->widget();
    }
    // Only picture boxes hold other elements (the charge label inside the UPS picture).
    QtPictureBox* box =
        std::string_view(d.parent) == "DiagPic" ? pictureBox(d.parentIndex) : nullptr;
    if (box == nullptr || box->widget() == nullptr)
        raise(err::ObjectRequired, "Object required", "Ver2");
    return box->widget();
}

Surface& QtToolkit::createSurface(const ElementDesign& d) {
    auto e = std::make_unique<QtSurface>(d, scale_, host_);
    surface = e.get();
    owned_.push_back(std::move(e));
    return *surface;
}

PictureBox& QtToolkit::createPictureBox(const ElementDesign& d) {
    auto e = std::make_unique<QtPictureBox>(d, scale_, parentFor(d));
    QtPictureBox& ref = *e;
    pictureBoxes.push_back(e.get());
    owned_.push_back(std::move(e));
    return ref;
}

Label& QtToolkit::createLabel(const ElementDesign& d) {
    auto e = std::make_unique<QtLabel>(d, scale_, parentFor(d));
    QtLabel& ref = *e;
    labels.push_back(e.get());
    owned_.push_back(std::move(e));
    return ref;
}

Image& QtToolkit::createImage(const ElementDesign& d) {
    auto e = std::make_unique<QtImage>(d, scale_, parentFor(d));
    QtImage& ref = *e;
    images.push_back(e.get());
    owned_.push_back(std::move(e));
    return ref;
}

ScrollBarComponent& QtToolkit::createScrollBar(const ElementDesign& d, const ScrollBarDesign& s) {
    auto e = std::make_unique<QtScrollBar>(d, s, scale_, gate_, parentFor(d));
    scrollBar = e.get();
    owned_.push_back(std::move(e));
    // The wheel and touch drags over the message rows move this bar too; the filter lives
    // with the surface it watches.
    if (surface != nullptr && surface->widget() != nullptr) {
        new QtMessageRows(
            surface->widget(), scrollBar->slider(),
            {[this] { return messageRowsArea(); }, [this] { return messageRowPitch(); }});
    }
    return *scrollBar;
}

QtPictureBox* QtToolkit::pictureBox(int i) const {
    for (QtPictureBox* p : pictureBoxes)
        if (p->index == i) return p;
    return nullptr;
}

QtLabel* QtToolkit::label(const std::string& n, int i) const {
    for (QtLabel* l : labels)
        if (l->name == n && l->index == i) return l;
    return nullptr;
}

QRect QtToolkit::messageRowsArea() const {
    QRect area;
    for (QtLabel* l : labels)
        if (l->name == "InfoText") area |= l->pixelRect();
    for (QtImage* m : images)
        if (m->name == "InfoSym") area |= m->pixelRect();
    return area;
}

int QtToolkit::messageRowPitch() const {
    QtLabel* first = label("InfoText", 1);
    QtLabel* second = label("InfoText", 2);
    if (first == nullptr || second == nullptr) return 1;
    return std::max(1, second->pixelRect().top() - first->pixelRect().top());
}

QtImage* QtToolkit::image(const std::string& n, int i) const {
    for (QtImage* m : images)
        if (m->name == n && m->index == i) return m;
    return nullptr;
}

}  // namespace ver2
