// SPDX-License-Identifier: Apache-2.0
#include "LineToolkit.h"

#include <string>

namespace ver2::example {
namespace {

// The switch has no default label, so a compiler can warn when a new member lacks a name; a value
// outside the enumeration gives "?".
const char* memberName(ElementState::Member member) {
    switch (member) {
        case ElementState::Member::Left:
            return "Left";
        case ElementState::Member::Top:
            return "Top";
        case ElementState::Member::Width:
            return "Width";
        case ElementState::Member::Height:
            return "Height";
        case ElementState::Member::Font:
            return "Font.Size";
    }
    return "?";
}

// Tells a missing picture from one that is loaded but empty; the null test must come before the
// dereference.
std::string shown(const Picture& picture) {
    if (!picture) return "(none)";
    return picture->isEmpty() ? "(empty)" : picture->path;
}

// Writes a line only when the value really changes, as a real toolkit repaints only then.
template <class T>
bool changes(T& field, const T& value) {
    // Stores and reports in one step: setting the caption "OK" twice gives true, then false, so
    // only the first call writes a line.
    if (field == value) return false;
    field = value;
    return true;
}

class LineSurface : public Surface, public ElementCore<LineHooks> {
  public:
    using ElementCore::ElementCore;
    // Size goes through writeMember by name, whereas the picture is compared and stored in this
    // class.
    void setWidth(float twips) override { writeMember("Width", twips); }
    void setHeight(float twips) override { writeMember("Height", twips); }
    void setPicture(const Picture& p) override {
        if (changes(picture_, p)) line() << " picture " << shown(p) << '\n';
    }

  private:
    Picture picture_;
};

class LinePictureBox : public ElementOf<PictureBox, LineHooks> {
  public:
    // Starts from the design's colour, so setting that same colour first writes nothing.
    LinePictureBox(const ElementDesign& d, std::ostream& out)
        : ElementOf(d, out), backColor_(d.backColor) {}
    int32_t getBackColor() override { return backColor_; }
    void setBackColor(int32_t color) override {
        if (changes(backColor_, color)) line() << " back colour " << color << '\n';
    }
    void setPicture(const Picture& p) override {
        if (changes(picture_, p)) line() << " picture " << shown(p) << '\n';
    }
    // Keeps no state, so a repeated box is written again, unlike the setters, which stay silent
    // when nothing changes.
    void drawBox(float x1, float y1, float x2, float y2, int32_t color) override {
        line() << " box " << x1 << ',' << y1 << " to " << x2 << ',' << y2 << " colour " << color
               << '\n';
    }

  private:
    int32_t backColor_;
    Picture picture_;
};

class LineLabel : public ElementOf<Label, LineHooks> {
  public:
    LineLabel(const ElementDesign& d, std::ostream& out) : ElementOf(d, out), caption_(d.caption) {}
    const std::string& getCaption() override { return caption_; }
    void setCaption(const std::string& c) override {
        if (changes(caption_, c)) line() << " \"" << c << "\"\n";
    }
    bool getVisible() override { return visible_; }
    void setVisible(bool v) override {
        if (changes(visible_, v)) line() << (v ? " shown\n" : " hidden\n");
    }

  private:
    std::string caption_;
    // Starts as shown, so a first setVisible(true) is silent and a first setVisible(false) writes
    // "hidden".
    bool visible_ = true;
};

class LineImage : public ElementOf<Image, LineHooks> {
  public:
    using ElementOf::ElementOf;
    void setPicture(const Picture& p) override {
        if (changes(picture_, p)) line() << " picture " << shown(p) << '\n';
    }
    void setVisible(bool v) override {
        if (changes(visible_, v)) line() << (v ? " shown\n" : " hidden\n");
    }

  private:
    Picture picture_;
    bool visible_ = true;
};

// The component's properties live in the shared state; this one shows only the position.
class LineScrollBar : public ElementOf<ScrollBarComponent, LineHooks>, public ScrollBarState {
  public:
    LineScrollBar(const ElementDesign& d, const ScrollBarDesign& s, std::ostream& out)
        : ElementOf(d, out), ScrollBarState(s) {}
    Variant getProperty(int32_t dispid) override { return ScrollBarState::getProperty(dispid); }
    void setProperty(int32_t dispid, const Variant& value) override {
        // The position is compared around the call instead of testing dispid, so a line appears
        // whichever property moved it, and none appears when the position ends where it began.
        const int16_t before = position;
        ScrollBarState::setProperty(dispid, value);
        if (position != before) line() << " position " << position << '\n';
    }
    void setNotification(Notification handler) override { notify_ = std::move(handler); }

  private:
    Notification notify_;  // a real bar calls it with event 9 when the operator moves it
};

}  // namespace

// Writes the start of a line and returns the stream for the rest, so call it only once there is
// something to report, and end the line with a newline. Index 2 gives the name followed by "(2)";
// index 0 gives the bare name.
std::ostream& LineHooks::line() {
    out_ << state_.name;
    if (state_.index) out_ << '(' << state_.index << ')';
    return out_;
}

// Reports a stored position, size or font value. For an element with index 2 whose Left becomes
// 120, the line is its name, then "(2) Left 120".
void LineHooks::afterStore(ElementState::Member member, bool changed) {
    if (changed) line() << ' ' << memberName(member) << ' ' << state_.valueOf(member) << '\n';
}

// Creates an element, hands it to owned and returns it under its own type. The elements are of
// different classes, so the deque holds them through their common base LineHooks.
template <class E, class... Args>
static E& keep(std::deque<std::unique_ptr<LineHooks>>& owned, Args&&... args) {
    auto element = std::make_unique<E>(std::forward<Args>(args)...);
    // Taken before the move, which leaves element null. The object itself stays where it is on the
    // heap, so the reference holds for as long as owned keeps its entry.
    E& ref = *element;
    owned.push_back(std::move(element));
    return ref;
}

// The toolkit owns what each create function returns; callers hold a plain reference and must not
// delete it. The elements write to the toolkit's stream, which has to outlive them.
Surface& LineToolkit::createSurface(const ElementDesign& d) {
    return keep<LineSurface>(owned_, d, out_);
}
PictureBox& LineToolkit::createPictureBox(const ElementDesign& d) {
    return keep<LinePictureBox>(owned_, d, out_);
}
Label& LineToolkit::createLabel(const ElementDesign& d) {
    return keep<LineLabel>(owned_, d, out_);
}
Image& LineToolkit::createImage(const ElementDesign& d) {
    return keep<LineImage>(owned_, d, out_);
}
// Takes two designs: d describes the element itself, s the starting state of the bar's properties.
ScrollBarComponent& LineToolkit::createScrollBar(const ElementDesign& d, const ScrollBarDesign& s) {
    return keep<LineScrollBar>(owned_, d, s, out_);
}

}  // namespace ver2::example
