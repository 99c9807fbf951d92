// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen metrics (QtScreenMetrics.h) of the screen an item's window is on (the primary
// screen while the item is in no window yet).
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "platform/qtgui/QtScreenMetrics.h"

namespace ver2 {

class QuickScreen : public QtScreenMetrics {
  public:
    explicit QuickScreen(QQuickItem* item) : item_(item) {}

  protected:
    QScreen* shownOn() const override {
        return item_ && item_->window() ? item_->window()->screen() : nullptr;
    }

  private:
    QPointer<QQuickItem> item_;
};

}  // namespace ver2
