// SPDX-License-Identifier: Apache-2.0
#pragma once
// A picture box: its field colour, picture and the boxes drawn on it composed into a back
// buffer, repainted only where something changed.
#include "platform/PictureBox.h"
#include "platform/win32/Win32Element.h"

namespace ver2 {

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

}  // namespace ver2
