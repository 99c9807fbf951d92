// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/QtScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/Failure.h"

namespace ver2 {

// Gives the size of the panel's screen in twips, looking the screen up anew on each call, so the
// figures follow a panel that moves.
QScreen* QtScreenMetrics::screen() const {
    QScreen* s = shownOn();
    if (s == nullptr) s = QGuiApplication::primaryScreen();
    if (s == nullptr) raise(err::InvalidCall, "No screen available", "Ver2");
    return s;
}

QSize QtScreenMetrics::pixels() const {
    // A forced size replaces only the pixel count: 1024 forced pixels at 96 DPI give 1024 * 15 =
    // 15360 twips.
    return forced_ ? *forced_ : screen()->size();
}

float QtScreenMetrics::widthTwips() {
    return static_cast<float>(pixels().width()) * twipsPerPixelX();
}

float QtScreenMetrics::heightTwips() {
    return static_cast<float>(pixels().height()) * twipsPerPixelY();
}

float QtScreenMetrics::twipsPerPixelX() {
    return static_cast<float>(1440.0 / screen()->logicalDotsPerInchX());
}

float QtScreenMetrics::twipsPerPixelY() {
    return static_cast<float>(1440.0 / screen()->logicalDotsPerInchY());
}

}  // namespace ver2
