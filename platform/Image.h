// SPDX-License-Identifier: Apache-2.0
#pragma once
// An image: a picture that can be shown or hidden. A failing operation throws Failure.
#include "platform/Element.h"
#include "platform/Picture.h"

namespace ver2 {

class Image : public Element {
  public:
    virtual void setPicture(const Picture& picture) = 0;
    virtual void setVisible(bool visible) = 0;
};

}  // namespace ver2
