#include "platform/headless/HeadlessToolkit.h"

#include <algorithm>
#include <cmath>

#include "platform/Failure.h"

namespace ver2 {

namespace {
std::string failureKey(const std::string& element, int index, const std::string& operation) {
    return element + "#" + std::to_string(index) + "#" + operation;
}
[[noreturn]] void notSupported(std::string_view member) {
    raise(err::NotSupported,
          "Object doesn't support this property or method (" + std::string(member) + ")", "Ver2");
}
}  // namespace

HeadlessElement::HeadlessElement(HeadlessToolkit& kit, const ElementDesign& d)
    : name(d.name),
      index(d.index),
      left(d.left),
      top(d.top),
      width(d.width),
      height(d.height),
      fontSize(d.fontSize),
      hasFont(d.fontSize > 0),
      kit_(kit) {}

void HeadlessElement::check(const char* operation) {
    if (kit_.shouldFail(name, index, operation))
        raise(err::InvalidPropertyValue, std::string("Simulated failure of ") + operation, "Ver2");
}

void HeadlessElement::wrote() {
    kit_.countWrite();
}

float HeadlessElement::getGeometry(std::string_view member) {
    check(std::string(member).c_str());
    if (member == "Left") return left;
    if (member == "Top") return top;
    if (member == "Width") return width;
    if (member == "Height") return height;
    notSupported(member);
}

void HeadlessElement::setGeometry(std::string_view member, float value) {
    check(std::string(member).c_str());
    if (!std::isfinite(value)) raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    float* target = member == "Left"     ? &left
                    : member == "Top"    ? &top
                    : member == "Width"  ? &width
                    : member == "Height" ? &height
                                         : nullptr;
    if (target == nullptr) notSupported(member);
    if ((target == &width || target == &height) && value < 0)
        raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    *target = value;
    wrote();
}

#define VER2_FONT_MEMBERS(Class)                                                \
    float Class::getFontSize() {                                                \
        check("Font");                                                          \
        if (!hasFont) notSupported("Font");                                     \
        return fontSize;                                                        \
    }                                                                           \
    void Class::setFontSize(float points) {                                     \
        check("Font");                                                          \
        if (!hasFont) notSupported("Font");                                     \
        if (!(points > 0 && points <= 2160))                                    \
            raise(err::InvalidPropertyValue, "Invalid property value", "Ver2"); \
        fontSize = points;                                                      \
        wrote();                                                                \
    }
VER2_FONT_MEMBERS(HeadlessPictureBox)
VER2_FONT_MEMBERS(HeadlessLabel)
VER2_FONT_MEMBERS(HeadlessImage)
VER2_FONT_MEMBERS(HeadlessScrollBar)
#undef VER2_FONT_MEMBERS

void HeadlessSurface::setWidth(float twips) {
    setGeometry("Width", twips);
}
void HeadlessSurface::setHeight(float twips) {
    setGeometry("Height", twips);
}
void HeadlessSurface::setPicture(const Picture& p) {
    check("setPicture");
    picture = p;
    wrote();
}

int32_t HeadlessPictureBox::getBackColor() {
    check("getBackColor");
    return backColor;
}
void HeadlessPictureBox::setBackColor(int32_t color) {
    check("setBackColor");
    backColor = color;
    wrote();
}
void HeadlessPictureBox::setPicture(const Picture& p) {
    check("setPicture");
    picture = p;
    wrote();
}
float HeadlessPictureBox::getLeft() {
    return getGeometry("Left");
}
void HeadlessPictureBox::setLeft(float twips) {
    setGeometry("Left", twips);
}
void HeadlessPictureBox::drawBox(float x1, float y1, float x2, float y2, int32_t color) {
    check("drawBox");
    kit_.logDraw({index, x1, y1, x2, y2, color});
    wrote();
}

const std::string& HeadlessLabel::getCaption() {
    check("getCaption");
    return caption;
}
void HeadlessLabel::setCaption(const std::string& c) {
    check("setCaption");
    caption = c;
    wrote();
}
float HeadlessLabel::getTop() {
    return getGeometry("Top");
}
bool HeadlessLabel::getVisible() {
    check("getVisible");
    return visible;
}
void HeadlessLabel::setVisible(bool v) {
    check("setVisible");
    visible = v;
    wrote();
}

void HeadlessImage::setPicture(const Picture& p) {
    check("setPicture");
    picture = p;
    wrote();
}
void HeadlessImage::setVisible(bool v) {
    check("setVisible");
    visible = v;
    wrote();
}

HeadlessScrollBar::HeadlessScrollBar(HeadlessToolkit& kit, const ElementDesign& d,
                                     const ScrollBarDesign& s)
    : HeadlessElement(kit, d), ScrollBarState(s) {}

Variant HeadlessScrollBar::getProperty(int32_t dispid) {
    if (kit_.anyFailures()) check(("get" + std::to_string(dispid)).c_str());
    return ScrollBarState::getProperty(dispid);
}

void HeadlessScrollBar::setProperty(int32_t dispid, const Variant& value) {
    if (kit_.anyFailures()) check(("set" + std::to_string(dispid)).c_str());
    ScrollBarState::setProperty(dispid, value);
    wrote();
}

bool HeadlessScrollBar::operatorMove(int wanted) {
    const auto clamped = static_cast<int16_t>(std::clamp<int>(wanted, 1, operatorMaximum()));
    if (clamped == position) return false;
    position = clamped;
    if (notify_) notify_(scrollbar::ChangeEvent, {}, {}, {});
    return true;
}

void HeadlessScrollBar::rawMove(int16_t p) {
    position = p;
    if (notify_) notify_(scrollbar::ChangeEvent, {}, {}, {});
}

Surface& HeadlessToolkit::createSurface(const ElementDesign& d) {
    auto e = std::make_unique<HeadlessSurface>(*this, d);
    surface = e.get();
    owned_.push_back(std::move(e));
    return *surface;
}
PictureBox& HeadlessToolkit::createPictureBox(const ElementDesign& d) {
    auto e = std::make_unique<HeadlessPictureBox>(*this, d);
    e->backColor = d.backColor;
    pictureBoxes.push_back(e.get());
    HeadlessPictureBox& ref = *e;
    owned_.push_back(std::move(e));
    return ref;
}
Label& HeadlessToolkit::createLabel(const ElementDesign& d) {
    auto e = std::make_unique<HeadlessLabel>(*this, d);
    e->caption = d.caption;
    labels.push_back(e.get());
    HeadlessLabel& ref = *e;
    owned_.push_back(std::move(e));
    return ref;
}
Image& HeadlessToolkit::createImage(const ElementDesign& d) {
    auto e = std::make_unique<HeadlessImage>(*this, d);
    images.push_back(e.get());
    HeadlessImage& ref = *e;
    owned_.push_back(std::move(e));
    return ref;
}
ScrollBarComponent& HeadlessToolkit::createScrollBar(const ElementDesign& d,
                                                     const ScrollBarDesign& s) {
    auto e = std::make_unique<HeadlessScrollBar>(*this, d, s);
    scrollBar = e.get();
    owned_.push_back(std::move(e));
    return *scrollBar;
}

void HeadlessToolkit::failOn(const std::string& element, int index, const std::string& op) {
    failures_.insert(failureKey(element, index, op));
}
bool HeadlessToolkit::shouldFail(const std::string& element, int index, const char* op) const {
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
HeadlessPictureBox* HeadlessToolkit::pictureBox(int i) const {
    for (HeadlessPictureBox* p : pictureBoxes)
        if (p->index == i) return p;
    return nullptr;
}

}  // namespace ver2
