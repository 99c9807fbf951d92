// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen metrics (QtScreenMetrics.h) of the screen a widget is on.
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <optional>

#include "platform/qtgui/QtScreenMetrics.h"

namespace ver2 {

class QtScreen : public QtScreenMetrics {
  public:
    explicit QtScreen(QWidget* widget = nullptr, std::optional<QSize> forcedPixels = {})
        : QtScreenMetrics(forcedPixels), widget_(widget) {}

  protected:
    QScreen* shownOn() const override { return widget_ ? widget_->screen() : nullptr; }

  private:
    QPointer<QWidget> widget_;
};

}  // namespace ver2
