// SPDX-License-Identifier: Apache-2.0
#pragma once
// Elements as plain state, for the text driver and the tests. Every write (a property set or a
// box drawn) is counted; boxes drawn are logged; chosen operations can be made to fail.
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ElementState.h"
#include "platform/ScrollBarState.h"
#include "platform/Toolkit.h"

namespace ver2 {

struct DrawnBox {
    int pic;
    float x1, y1, x2, y2;
    int32_t color;
};

class HeadlessToolkit;

// What a headless element adds to its state: chosen operations fail, and every write is counted
// by the toolkit.
class HeadlessHooks {
  public:
    virtual ~HeadlessHooks() = default;
    HeadlessHooks(const HeadlessHooks&) = delete;
    HeadlessHooks& operator=(const HeadlessHooks&) = delete;

  protected:
    HeadlessHooks(const ElementState& state, HeadlessToolkit& kit) : kit_(kit), state_(state) {}
    void check(const char* operation);  // throws when the toolkit was told to fail it
    void wrote();
    // A plain property read or written under its operation's name; a write counts.
    template <class T>
    const T& read(const char* operation, const T& field) {
        check(operation);
        return field;
    }
    template <class T>
    void assign(const char* operation, T& field, const T& value) {
        check(operation);
        field = value;
        wrote();
    }

    // The by-name members fail by their name, "Font" for the font; each write counts.
    void beforeAccess(std::string_view member) { check(std::string(member).c_str()); }
    void beforeStore() {}
    void afterStore(ElementState::Member, bool) { wrote(); }

    HeadlessToolkit& kit_;

  private:
    const ElementState& state_;
};

class HeadlessSurface : public Surface, public ElementCore<HeadlessHooks> {
  public:
    using ElementCore::ElementCore;
    void setWidth(float twips) override { writeMember("Width", twips); }
    void setHeight(float twips) override { writeMember("Height", twips); }
    void setPicture(const Picture& p) override { assign("setPicture", picture, p); }
    Picture picture;
};

class HeadlessPictureBox : public ElementOf<PictureBox, HeadlessHooks> {
  public:
    using ElementOf::ElementOf;
    int32_t getBackColor() override { return read("getBackColor", backColor); }
    void setBackColor(int32_t color) override { assign("setBackColor", backColor, color); }
    void setPicture(const Picture& p) override { assign("setPicture", picture, p); }
    void drawBox(float x1, float y1, float x2, float y2, int32_t color) override;
    int32_t backColor = 0;
    Picture picture;
};

class HeadlessLabel : public ElementOf<Label, HeadlessHooks> {
  public:
    using ElementOf::ElementOf;
    const std::string& getCaption() override { return read("getCaption", caption); }
    void setCaption(const std::string& c) override { assign("setCaption", caption, c); }
    bool getVisible() override { return read("getVisible", visible); }
    void setVisible(bool v) override { assign("setVisible", visible, v); }
    std::string caption;
    bool visible = true;
};

class HeadlessImage : public ElementOf<Image, HeadlessHooks> {
  public:
    using ElementOf::ElementOf;
    void setPicture(const Picture& p) override { assign("setPicture", picture, p); }
    void setVisible(bool v) override { assign("setVisible", visible, v); }
    Picture picture;
    bool visible = true;
};

class HeadlessScrollBar : public ElementOf<ScrollBarComponent, HeadlessHooks>,
                          public ScrollBarState {
  public:
    HeadlessScrollBar(HeadlessToolkit& kit, const ElementDesign& d, const ScrollBarDesign& s);
    Variant getProperty(int32_t dispid) override;
    void setProperty(int32_t dispid, const Variant& value) override;
    void setNotification(Notification handler) override { notify_ = std::move(handler); }

    // The operator moves the thumb: kept within 1..max(1, maximum - 7); notifies only when the
    // position changed. Returns whether it did.
    bool operatorMove(int position);
    // The component reports a position unclamped and notifies.
    void rawMove(int16_t position);

  private:
    Notification notify_;
};

class HeadlessToolkit : public Toolkit {
  public:
    Surface& createSurface(const ElementDesign& design) override;
    PictureBox& createPictureBox(const ElementDesign& design) override;
    Label& createLabel(const ElementDesign& design) override;
    Image& createImage(const ElementDesign& design) override;
    ScrollBarComponent& createScrollBar(const ElementDesign& design,
                                        const ScrollBarDesign& settings) override;

    // Makes the named operation of an element fail ("InfoText", 3, "getCaption"); index 0 for
    // single elements. Operations are the method names of the element interfaces, or
    // "Left"/"Top"/"Width"/"Height"/"Font" for the by-name members.
    void failOn(const std::string& element, int index, const std::string& operation);
    void clearFailures() { failures_.clear(); }
    bool shouldFail(const std::string& element, int index, const char* operation) const;
    bool anyFailures() const { return !failures_.empty(); }

    // Writes and drawn boxes since the last take.
    long takeWrites() { return std::exchange(writes_, 0); }
    long writes() const { return writes_; }
    std::vector<DrawnBox> takeDraws() { return std::exchange(draws_, {}); }
    void countWrite() { ++writes_; }
    void logDraw(const DrawnBox& box) { draws_.push_back(box); }

    HeadlessSurface* surface = nullptr;
    std::vector<HeadlessPictureBox*> pictureBoxes;  // DiagPic 1..7 in design order
    std::vector<HeadlessLabel*> labels;
    std::vector<HeadlessImage*> images;
    HeadlessScrollBar* scrollBar = nullptr;

    HeadlessLabel* label(const std::string& name, int index) const;
    HeadlessImage* image(const std::string& name, int index) const;
    HeadlessPictureBox* pictureBox(int index) const;

  private:
    template <class E, class... Args>
    E& make(Args&&... args);  // a new element the toolkit owns

    std::deque<std::unique_ptr<HeadlessHooks>> owned_;
    std::set<std::string> failures_;
    long writes_ = 0;
    std::vector<DrawnBox> draws_;
};

}  // namespace ver2
