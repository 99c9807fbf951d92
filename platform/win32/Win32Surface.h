// SPDX-License-Identifier: Apache-2.0
#pragma once
// The control surface: the control's own window, light grey with the background picture at
// the top-left; the panel sizing it resizes the control.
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

}  // namespace ver2
