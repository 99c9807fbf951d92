// SPDX-License-Identifier: Apache-2.0
#pragma once
// An image: its picture at the top-left, no background of its own.
#include "platform/Image.h"
#include "platform/quick/QuickElement.h"

namespace ver2 {

class QuickImage : public ElementOf<Image, QuickElement> {
  public:
    QuickImage(const ElementDesign& design, const TwipsScale& scale, QQuickItem* parent);
    void setPicture(const Picture& picture) override;
    void setVisible(bool visible) override;

    Picture picture;
    bool visible = true;
};

}  // namespace ver2
