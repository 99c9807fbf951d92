// SPDX-License-Identifier: Apache-2.0
#pragma once
// The control surface: the panel's own area, showing its background picture at the top-left.
#include <functional>

#include "platform/Surface.h"
#include "platform/qt/QtElement.h"

namespace ver2 {

class QtSurface : public Surface, public ElementCore<QtElement> {
  public:
    QtSurface(const ElementDesign& design, const TwipsScale& scale, QWidget* parent);
    void setWidth(float twips) override;
    void setHeight(float twips) override;
    void setPicture(const Picture& picture) override;

    Picture picture;
    std::function<void(QSize)> onResized;  // the host follows the panel's size
};

}  // namespace ver2
