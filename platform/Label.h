// SPDX-License-Identifier: Apache-2.0
#pragma once
// A label: a caption that can be shown or hidden. A failing operation throws Failure.
#include <string>

#include "platform/Element.h"

namespace ver2 {

class Label : public Element {
  public:
    virtual const std::string& getCaption() = 0;  // valid until the next call on the label
    virtual void setCaption(const std::string& caption) = 0;
    virtual float getTop() = 0;  // twips
    virtual bool getVisible() = 0;
    virtual void setVisible(bool visible) = 0;
};

}  // namespace ver2
