// SPDX-License-Identifier: Apache-2.0
#pragma once
// An image: its picture at the top-left, no background of its own.
#include "platform/Image.h"
#include "platform/qt/QtElement.h"

namespace ver2 {

class QtImage : public ElementOf<Image, QtElement> {
  public:
    QtImage(const ElementDesign& design, const TwipsScale& scale, QWidget* parent);
    void setPicture(const Picture& picture) override;
    void setVisible(bool visible) override;

    Picture picture;
    bool visible = true;
};

}  // namespace ver2
