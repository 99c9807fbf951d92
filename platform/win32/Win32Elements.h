// SPDX-License-Identifier: Apache-2.0
#pragma once
// The panel's display elements over Win32 child windows: the control surface (the control's own
// window, with the background picture), picture boxes with a back buffer each (field colour,
// picture and the boxes drawn on it, repainted only where something changed), labels in the
// design's font and images.
#include <string>

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/PictureBox.h"
#include "platform/Surface.h"
#include "platform/win32/Win32Element.h"

namespace ver2 {

class Win32Surface : public Surface, public ElementCore<Win32Element> {
  public:
    Win32Surface(const ElementDesign& d, Win32Toolkit& kit) : ElementCore(d, kit, nullptr) {}
    void setWidth(float twips) override;
    void setHeight(float twips) override;
    void setPicture(const Picture& p) override;
    void paint(HDC dc, SIZE size) override;
    // Draws what lies behind a child at `offset` (the surface's own pixels) into `buffer`.
    void paintBehind(PixelBuffer& buffer, POINT offset) const;
    Picture picture;

  protected:
    DWORD windowStyle() const override;
};

class Win32PictureBox : public ElementOf<PictureBox, Win32Element> {
  public:
    Win32PictureBox(const ElementDesign& d, Win32Toolkit& kit)
        : ElementOf(d, kit, nullptr), backColor(d.backColor) {}
    int32_t getBackColor() override { return backColor; }
    void setBackColor(int32_t color) override;
    void setPicture(const Picture& p) override;
    void drawBox(float x1, float y1, float x2, float y2, int32_t color) override;
    void paint(HDC dc, SIZE size) override;
    int32_t backColor;
    Picture picture;

  protected:
    DWORD windowStyle() const override;

  private:
    void compose(SIZE size);
    PixelBuffer back_;   // what the window shows
    PixelBuffer layer_;  // the boxes drawn; never shrinks, transparent where nothing was drawn
    bool dirty_ = true;
};

class Win32Label : public ElementOf<Label, Win32Element> {
  public:
    Win32Label(const ElementDesign& d, Win32Toolkit& kit, Win32Element* parent);
    ~Win32Label() override;
    const std::string& getCaption() override { return caption; }
    void setCaption(const std::string& c) override;
    bool getVisible() override { return visible; }
    void setVisible(bool v) override;
    void paint(HDC dc, SIZE size) override;
    // The face the label is drawn in: the design's, or the fallback when it is not installed.
    const std::wstring& fontFace() const { return face_; }
    int32_t backColor;
    std::string caption;
    bool visible = true;

  protected:
    void windowMade() override;
    void fontChanged() override;

  private:
    std::wstring face_;
    bool bold_;
    HFONT font_ = nullptr;
};

class Win32Image : public ElementOf<Image, Win32Element> {
  public:
    Win32Image(const ElementDesign& d, Win32Toolkit& kit) : ElementOf(d, kit, nullptr) {}
    void setPicture(const Picture& p) override;
    void setVisible(bool v) override;
    void paint(HDC dc, SIZE size) override;
    bool opaque() const override { return false; }
    Picture picture;
    bool visible = true;

  protected:
    void windowMade() override;
};

// The face labels fall back to where the design's is not installed.
inline constexpr const wchar_t* kFallbackFace = L"Tahoma";

}  // namespace ver2
