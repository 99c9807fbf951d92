// SPDX-License-Identifier: Apache-2.0
#pragma once
// A picture box: a field colour (0x00BBGGRR), a picture, and boxes drawn into it. Lengths are
// twips. A failing operation throws Failure.
#include <cstdint>

#include "platform/Element.h"
#include "platform/Picture.h"

namespace ver2 {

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

}  // namespace ver2
