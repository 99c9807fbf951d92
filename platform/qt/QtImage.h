#pragma once
// An image: its picture at the top-left, no background of its own.
#include "platform/Elements.h"
#include "platform/qt/QtElement.h"

namespace ver2 {

class QtImage : public Image, public QtElement {
  public:
    QtImage(const ElementDesign& design, const TwipsScale& scale, QWidget* parent);
    float getMember(std::string_view n) override { return getGeometry(n); }
    void setMember(std::string_view n, float v) override { setGeometry(n, v); }
    float getFontSize() override { return getFont(); }
    void setFontSize(float points) override { setFont(points); }
    void setPicture(const Picture& picture) override;
    void setVisible(bool visible) override;

    Picture picture;
    bool visible = true;
};

}  // namespace ver2
