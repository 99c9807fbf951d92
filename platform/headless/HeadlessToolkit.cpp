// SPDX-License-Identifier: Apache-2.0
#include "platform/headless/HeadlessToolkit.h"

#include <algorithm>

#include "platform/Failure.h"

namespace ver2 {

namespace {
// Keeps elements as plain state that a driver can inspect. The toolkit creates and owns each
// element and also files a plain pointer to it for lookup. Element operations call back into the
// toolkit, first to learn whether they must fail, then to count the write. A requested failure
// matches only when element name, index and operation are all the same, since the three together
// form the key.
std::string failureKey(const std::string& element, int index, const std::string& operation) {
    return element + "#" + std::to_string(index) + "#" + operation;
}
}  // namespace

// Runs before the state changes, so an operation made to fail leaves its field and the write count
// as they were.
void HeadlessHooks::check(const char* operation) {
    if (kit_.shouldFail(state_.name, state_.index, operation))
        raise(err::InvalidPropertyValue, std::string("Simulated failure of ") + operation, "Ver2");
}

void HeadlessHooks::wrote() {
    kit_.countWrite();
}

void HeadlessPictureBox::drawBox(float x1, float y1, float x2, float y2, int32_t color) {
    check("drawBox");
    kit_.logDraw({index, x1, y1, x2, y2, color});
    wrote();
}

// The toolkit comes first here but second in the other elements' constructors.
HeadlessScrollBar::HeadlessScrollBar(HeadlessToolkit& kit, const ElementDesign& d,
                                     const ScrollBarDesign& s)
    : ElementOf(d, kit), ScrollBarState(s) {}

Variant HeadlessScrollBar::getProperty(int32_t dispid) {
    // The operation name is built only when some failure is set; dispid 7 would be checked as
    // "get7".
    if (kit_.anyFailures()) check(("get" + std::to_string(dispid)).c_str());
    return ScrollBarState::getProperty(dispid);
}

void HeadlessScrollBar::setProperty(int32_t dispid, const Variant& value) {
    if (kit_.anyFailures()) check(("set" + std::to_string(dispid)).c_str());
    ScrollBarState::setProperty(dispid, value);
    wrote();
}

bool HeadlessScrollBar::operatorMove(int wanted) {
    // Clamped as an int before narrowing, so a large request cannot wrap around; std::clamp needs
    // the upper bound to be at least 1.
    const auto clamped = static_cast<int16_t>(std::clamp<int>(wanted, 1, operatorMaximum()));
    if (clamped == position) return false;
    // Stored before notifying, so a handler that reads the position sees the new one.
    position = clamped;
    if (notify_) notify_(scrollbar::ChangeEvent, {}, {}, {});
    return true;
}

// Notifies even when the position stays the same; like operatorMove, it counts no write.
void HeadlessScrollBar::rawMove(int16_t p) {
    position = p;
    if (notify_) notify_(scrollbar::ChangeEvent, {}, {}, {});
}

template <class E, class... Args>
E& HeadlessToolkit::make(Args&&... args) {
    auto e = std::make_unique<E>(std::forward<Args>(args)...);
    // Moving the unique_ptr leaves the element where it is, so this reference stays valid while
    // the toolkit owns it.
    E& ref = *e;
    owned_.push_back(std::move(e));
    return ref;
}

Surface& HeadlessToolkit::createSurface(const ElementDesign& d) {
    surface = &make<HeadlessSurface>(d, *this);
    return *surface;
}
PictureBox& HeadlessToolkit::createPictureBox(const ElementDesign& d) {
    HeadlessPictureBox& e = make<HeadlessPictureBox>(d, *this);
    // Set directly on the field, so the design value is neither counted as a write nor subject to
    // a requested failure.
    e.backColor = d.backColor;
    pictureBoxes.push_back(&e);
    return e;
}
Label& HeadlessToolkit::createLabel(const ElementDesign& d) {
    HeadlessLabel& e = make<HeadlessLabel>(d, *this);
    e.caption = d.caption;
    labels.push_back(&e);
    return e;
}
Image& HeadlessToolkit::createImage(const ElementDesign& d) {
    HeadlessImage& e = make<HeadlessImage>(d, *this);
    images.push_back(&e);
    return e;
}
ScrollBarComponent& HeadlessToolkit::createScrollBar(const ElementDesign& d,
                                                     const ScrollBarDesign& s) {
    scrollBar = &make<HeadlessScrollBar>(*this, d, s);
    return *scrollBar;
}

void HeadlessToolkit::failOn(const std::string& element, int index, const std::string& op) {
    failures_.insert(failureKey(element, index, op));
}
bool HeadlessToolkit::shouldFail(const std::string& element, int index, const char* op) const {
    // The empty test spares building the key on each operation when no failure is set.
    return !failures_.empty() && failures_.count(failureKey(element, index, op)) > 0;
}

HeadlessLabel* HeadlessToolkit::label(const std::string& n, int i) const {
    for (HeadlessLabel* l : labels)
        if (l->name == n && l->index == i) return l;
    return nullptr;
}
HeadlessImage* HeadlessToolkit::image(const std::string& n, int i) const {
    for (HeadlessImage* m : images)
        if (m->name == n && m->index == i) return m;
    return nullptr;
}
// Matches by index alone, whatever the name; the first created wins, and null means none.
HeadlessPictureBox* HeadlessToolkit::pictureBox(int i) const {
    for (HeadlessPictureBox* p : pictureBoxes)
        if (p->index == i) return p;
    return nullptr;
}

}  // namespace ver2
