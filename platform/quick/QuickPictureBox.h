// SPDX-License-Identifier: Apache-2.0
#pragma once
// A picture box: its field colour, its picture at the top-left, and the boxes drawn into it,
// kept in a layer above the picture so that a new picture never wipes them (the charge bar
// stays when the UPS picture changes).
#include "platform/PictureBox.h"
#include "platform/quick/QuickElement.h"

namespace ver2 {

class QuickPictureBox : public ElementOf<PictureBox, QuickElement> {
  public:
    QuickPictureBox(const ElementDesign& design, const TwipsScale& scale, QQuickItem* parent);
    int32_t getBackColor() override;
    void setBackColor(int32_t color) override;
    void setPicture(const Picture& picture) override;
    void drawBox(float x1, float y1, float x2, float y2, int32_t color) override;

    int32_t backColor;
    Picture picture;
};

}  // namespace ver2
