#pragma once
// A picture box: its field colour, its picture at the top-left, and the boxes drawn into it,
// which are kept in a layer of their own above the picture so that a new picture never wipes
// them (the charge bar stays when the UPS picture changes).
#include "platform/Elements.h"
#include "platform/qt/QtElement.h"

namespace ver2 {

class QtPictureBox : public PictureBox, public QtElement {
  public:
    QtPictureBox(const ElementDesign& design, const TwipsScale& scale, QWidget* parent);
    float getMember(std::string_view n) override { return getGeometry(n); }
    void setMember(std::string_view n, float v) override { setGeometry(n, v); }
    float getFontSize() override { return getFont(); }
    void setFontSize(float points) override { setFont(points); }
    int32_t getBackColor() override;
    void setBackColor(int32_t color) override;
    void setPicture(const Picture& picture) override;
    float getLeft() override { return getGeometry("Left"); }
    void setLeft(float twips) override { setGeometry("Left", twips); }
    void drawBox(float x1, float y1, float x2, float y2, int32_t color) override;

    int32_t backColor;
    Picture picture;
};

}  // namespace ver2
