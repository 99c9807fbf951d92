// SPDX-License-Identifier: Apache-2.0
#pragma once
// The control surface: the panel's own area and its background picture. Lengths are twips.
// A failing operation throws Failure.
#include "platform/Picture.h"

namespace ver2 {

class Surface {
  public:
    virtual ~Surface() = default;
    virtual void setWidth(float twips) = 0;
    virtual void setHeight(float twips) = 0;
    virtual void setPicture(const Picture& picture) = 0;
};

}  // namespace ver2
