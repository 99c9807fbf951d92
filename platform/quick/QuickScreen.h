// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen metrics of the screen an item's window is on (the primary screen while the item is
// in no window yet): size in pixels times twips per pixel, twips per pixel = 1440 / logical DPI.
// An optional forced size in pixels stands in for the screen's own.
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <optional>

#include "platform/Screen.h"

class QScreen;

namespace ver2 {

class QuickScreen : public Screen {
  public:
    explicit QuickScreen(QQuickItem* item = nullptr, std::optional<QSize> forcedPixels = {});
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;

  private:
    QScreen* screen() const;  // throws Failure 5 when there is no screen
    QPointer<QQuickItem> item_;
    std::optional<QSize> forced_;
};

}  // namespace ver2
