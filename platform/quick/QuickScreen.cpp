// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickScreen.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include "platform/Failure.h"

namespace ver2 {

// Looks the screen up afresh on every call, so after the window moves to another monitor the next
// answer follows it. Sizes are whole pixels times the matching twips per pixel: 1920 pixels at 96
// logical DPI give 1920 * 15 = 28800 twips.
QScreen* QuickScreen::screen() const {
    QScreen* s = nullptr;
    if (item_ && item_->window()) s = item_->window()->screen();
    if (s == nullptr) s = QGuiApplication::primaryScreen();
    if (s == nullptr) raise(err::InvalidCall, "No screen available", "Ver2");
    return s;
}

float QuickScreen::widthTwips() {
    const int px = screen()->size().width();
    return static_cast<float>(px) * twipsPerPixelX();
}

float QuickScreen::heightTwips() {
    const int px = screen()->size().height();
    return static_cast<float>(px) * twipsPerPixelY();
}

float QuickScreen::twipsPerPixelX() {
    // At 96 logical DPI this is 15, at 120 it is 12.
    return static_cast<float>(1440.0 / screen()->logicalDotsPerInchX());
}

float QuickScreen::twipsPerPixelY() {
    return static_cast<float>(1440.0 / screen()->logicalDotsPerInchY());
}

}  // namespace ver2
