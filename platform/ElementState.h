// SPDX-License-Identifier: Apache-2.0
#pragma once
// The state every display element keeps whatever backend shows it, and the rules of its by-name
// members, in one place:
//
// - ElementState: name and index from the design, geometry in twips exactly as set, the font
//   size in points; which members exist and which values they take.
// - ElementCore<Backend>: that state joined to a backend's own part, and the by-name reads and
//   writes with the backend's hooks around them.
// - ElementOf<Interface, Backend>: an element interface answered by that core.
//
// A backend part is built after the state and gets it in its constructor, so it can show it.
// It provides the hooks the by-name operations call:
//   void beforeAccess(std::string_view member);  // before anything else: the member's name,
//                                                // or "Font" for the font's size
//   void beforeStore();                          // after the value was checked
//   void afterStore(ElementState::Member member, bool changed);  // after it was stored
#include <string>
#include <string_view>
#include <utility>

#include "platform/Element.h"
#include "platform/Toolkit.h"

namespace ver2 {

class ElementState {
  public:
    enum class Member { Left, Top, Width, Height, Font };

    explicit ElementState(const ElementDesign& design);

    // The geometry member of that name; Failure 438 for a name other than Left, Top, Width,
    // Height.
    static Member memberNamed(std::string_view name);
    // The font's size; Failure 438 on an element without a font.
    Member fontMember() const;
    float valueOf(Member member) const;
    // Failure 380 for a value the member does not take: one that is not finite, a negative
    // width or height, a font size outside 0 < points <= 2160.
    static void checkValue(Member member, float value);
    // Stores a checked value; tells whether it differs from the one before.
    bool store(Member member, float value);

    std::string name;
    int index;
    float left, top, width, height;  // twips
    float fontSize;                  // points; meaningful only when hasFont
    bool hasFont;
};

template <class Backend>
class ElementCore : public ElementState, public Backend {
  public:
    template <class... BackendArgs>
    explicit ElementCore(const ElementDesign& design, BackendArgs&&... args)
        : ElementState(design),
          Backend(static_cast<const ElementState&>(*this), std::forward<BackendArgs>(args)...) {}

  protected:
    float readMember(std::string_view name) {
        Backend::beforeAccess(name);
        return valueOf(memberNamed(name));
    }
    void writeMember(std::string_view name, float value) {
        Backend::beforeAccess(name);
        writeChecked(memberNamed(name), value);
    }
    float readFont() {
        Backend::beforeAccess("Font");
        return valueOf(fontMember());
    }
    void writeFont(float points) {
        Backend::beforeAccess("Font");
        writeChecked(fontMember(), points);
    }

  private:
    void writeChecked(Member member, float value) {
        checkValue(member, value);
        Backend::beforeStore();
        const bool changed = store(member, value);
        Backend::afterStore(member, changed);
    }
};

// The typed shortcuts an interface has for a by-name member, answered by the by-name
// operations, so that they follow the same rules and hooks.
template <class Interface>
class Shortcuts : public Interface {};

template <>
class Shortcuts<PictureBox> : public PictureBox {
  public:
    float getLeft() final { return getMember("Left"); }
    void setLeft(float twips) final { setMember("Left", twips); }
};

template <>
class Shortcuts<Label> : public Label {
  public:
    float getTop() final { return getMember("Top"); }
};

template <class Interface, class Backend>
class ElementOf : public Shortcuts<Interface>, public ElementCore<Backend> {
  public:
    using ElementCore<Backend>::ElementCore;

    float getMember(std::string_view name) final { return this->readMember(name); }
    void setMember(std::string_view name, float value) final { this->writeMember(name, value); }
    float getFontSize() final { return this->readFont(); }
    void setFontSize(float points) final { this->writeFont(points); }
};

}  // namespace ver2
