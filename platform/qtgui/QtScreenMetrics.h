// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen metrics of the screen a Qt panel is on, in both toolkits: size in pixels times twips
// per pixel, with twips per pixel = 1440 / logical DPI. The toolkit says which screen its widget
// or item is on; without one the primary screen counts. An optional forced size in pixels stands
// in for the screen's own (a host that wants a given layout on a larger display).
#include <QSize>
#include <optional>

#include "platform/Screen.h"

class QScreen;

namespace ver2 {

class QtScreenMetrics : public Screen {
  public:
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;

  protected:
    explicit QtScreenMetrics(std::optional<QSize> forcedPixels = {}) : forced_(forcedPixels) {}
    virtual QScreen* shownOn() const = 0;  // the panel's screen, or nullptr while it has none

  private:
    QScreen* screen() const;  // throws Failure 5 when there is no screen at all
    QSize pixels() const;
    std::optional<QSize> forced_;
};

}  // namespace ver2
