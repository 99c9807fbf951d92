// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen metrics of the screen a widget is on: size in pixels times twips per pixel, with
// twips per pixel = 1440 / logical DPI. An optional forced size in pixels stands in for the
// screen's own (a host that wants a given layout on a larger display).
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <optional>

#include "platform/Services.h"

namespace ver2 {

class QtScreen : public Screen {
  public:
    explicit QtScreen(QWidget* widget = nullptr, std::optional<QSize> forcedPixels = {});
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;

  private:
    class QScreen* screen() const;  // throws Failure 5 when there is no screen
    QPointer<QWidget> widget_;
    std::optional<QSize> forced_;
};

}  // namespace ver2
