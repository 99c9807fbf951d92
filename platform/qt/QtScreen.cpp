// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/Failure.h"

namespace ver2 {

// A forced size replaces only the pixel counts; the DPI still comes from a real screen, so one is
// needed either way.
QtScreen::QtScreen(QWidget* widget, std::optional<QSize> forcedPixels)
    : widget_(widget), forced_(forcedPixels) {}

QScreen* QtScreen::screen() const {
    // widget_ becomes null when the widget is destroyed, and the primary screen then takes over.
    QScreen* s = widget_ ? widget_->screen() : nullptr;
    if (s == nullptr) s = QGuiApplication::primaryScreen();
    if (s == nullptr) raise(err::InvalidCall, "No screen available", "Ver2");
    return s;
}

float QtScreen::widthTwips() {
    const int px = forced_ ? forced_->width() : screen()->size().width();
    // At 96 DPI a pixel is 1440 / 96 = 15 twips, so 800 pixels give 12000.
    return static_cast<float>(px) * twipsPerPixelX();
}

float QtScreen::heightTwips() {
    const int px = forced_ ? forced_->height() : screen()->size().height();
    return static_cast<float>(px) * twipsPerPixelY();
}

float QtScreen::twipsPerPixelX() {
    return static_cast<float>(1440.0 / screen()->logicalDotsPerInchX());
}

float QtScreen::twipsPerPixelY() {
    return static_cast<float>(1440.0 / screen()->logicalDotsPerInchY());
}

}  // namespace ver2
