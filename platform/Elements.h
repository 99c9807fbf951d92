#pragma once
// The display elements the panel uses: the control surface, picture boxes, labels, images and
// the scroll bar component. Lengths are twips (float), colours 0x00BBGGRR.
//
// Each operation takes effect at once; a get returns what was last set. A failing operation
// throws Failure. Elements are owned by the toolkit that created them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Picture.h"
#include "platform/Variant.h"

namespace ver2 {

// By-name member access: "Left", "Top", "Width", "Height" (twips) and the font's "Size"
// (points). An element without the member throws Failure 438.
class Element {
  public:
    virtual ~Element() = default;
    virtual float getMember(std::string_view name) = 0;
    virtual void setMember(std::string_view name, float value) = 0;
    virtual float getFontSize() = 0;
    virtual void setFontSize(float points) = 0;
};

class Surface {
  public:
    virtual ~Surface() = default;
    virtual void setWidth(float twips) = 0;
    virtual void setHeight(float twips) = 0;
    virtual void setPicture(const Picture& picture) = 0;
};

class PictureBox : public Element {
  public:
    virtual int32_t getBackColor() = 0;
    virtual void setBackColor(int32_t color) = 0;
    virtual void setPicture(const Picture& picture) = 0;
    virtual float getLeft() = 0;
    virtual void setLeft(float twips) = 0;
    // Draws a filled box between two corners in the box's own twips, origin top-left. The
    // drawing is kept over later picture changes.
    virtual void drawBox(float x1, float y1, float x2, float y2, int32_t color) = 0;
};

class Label : public Element {
  public:
    virtual std::string getCaption() = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual float getTop() = 0;
    virtual bool getVisible() = 0;
    virtual void setVisible(bool visible) = 0;
};

class Image : public Element {
  public:
    virtual void setPicture(const Picture& picture) = 0;
    virtual void setVisible(bool visible) = 0;
};

// The external scroll bar component, addressed by dispatch id. It raises one notification,
// event 9, whenever the operator has moved the position.
namespace scrollbar {
inline constexpr int32_t Position = 0x68030000;
inline constexpr int32_t Maximum = 0x68030002;
inline constexpr int32_t FrameThickness = 0x68030004;
inline constexpr int32_t Refresh = 0x68030006;
inline constexpr int32_t Enabled = 0x68030007;
inline constexpr int32_t Visible = static_cast<int32_t>(0x80010007u);
inline constexpr int ChangeEvent = 9;
}  // namespace scrollbar

class ScrollBarComponent : public Element {
  public:
    using Notification =
        std::function<void(int event, const Variant&, const Variant&, const Variant&)>;
    // Throws Failure 438 for an unknown dispatch id, 380 for a value of the wrong type.
    virtual Variant getProperty(int32_t dispid) = 0;
    virtual void setProperty(int32_t dispid, const Variant& value) = 0;
    virtual void setNotification(Notification handler) = 0;
};

// Typed helpers over the dispatch interface, for readable call sites.
// A value that is neither a number nor a Boolean is Failure 380, raised with the given source.
int16_t toInt16(const Variant& v, const char* source = "Ver2");
bool toBool(const Variant& v, const char* source = "Ver2");

}  // namespace ver2
