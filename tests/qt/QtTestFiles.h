// SPDX-License-Identifier: Apache-2.0
#pragma once
// Picture files and pixel helpers for the Qt tests.
#include <QImage>
#include <QWidget>
#include <string>

namespace ver2::test {

// Writes a GIF89a (giflib): every fully transparent pixel becomes the transparent index. At most
// 255 distinct colours.
void writeGif(const std::string& path, const QImage& image);

// A solid picture with a transparent border of `margin` pixels, as the status pictures have.
QImage framedPicture(QSize size, QColor color, int margin);

// The widget as it shows on screen, children included.
QImage shot(QWidget& widget);

// Number of pixels in `area` of `image` whose colour is not `background`.
int pixelsUnlike(const QImage& image, const QRect& area, QColor background);

}  // namespace ver2::test
