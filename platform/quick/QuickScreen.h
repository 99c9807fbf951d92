// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen metrics of the screen an item's window is on (the primary screen while the item is
// in no window yet): size in pixels times twips per pixel, twips per pixel = 1440 / logical DPI.
#include <QPointer>
#include <QQuickItem>

#include "platform/Screen.h"

class QScreen;

namespace ver2 {

class QuickScreen : public Screen {
  public:
    explicit QuickScreen(QQuickItem* item) : item_(item) {}
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;

  private:
    QScreen* screen() const;  // throws Failure 5 when there is no screen
    QPointer<QQuickItem> item_;
};

}  // namespace ver2
