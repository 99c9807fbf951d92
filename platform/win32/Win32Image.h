// SPDX-License-Identifier: Apache-2.0
#pragma once
// An image: its picture at the top-left over whatever lies behind it on the surface.
#include "platform/Image.h"
#include "platform/win32/Win32Element.h"

namespace ver2 {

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

}  // namespace ver2
