// SPDX-License-Identifier: Apache-2.0
#pragma once
// Pictures for both Qt toolkits: decoded by the decoder every backend shares and kept as one
// image, which every element showing the picture paints (widgets) or makes its texture of (Qt
// Quick). A QtPicture is shared by every element that shows it.
#include <QImage>

#include "platform/Picture.h"

namespace ver2 {

struct QtPicture : PictureData {
    QtPicture(std::string path, QImage img) : PictureData(std::move(path)), image(std::move(img)) {}
    QImage image;  // null for the empty picture
};

// The pixels of a picture, or a null image when it shows nothing (empty, or from a loader that
// does not decode).
const QImage& imageOf(const Picture& picture);

// Loads GIF and BMP files through the decoder every backend shares (the format decided by
// content, never by the file's name) and keeps their pixels. Paths are
// mapped from the panel's Windows form to native paths first.
class QtPictureLoader : public PictureLoader {
  public:
    // Throws Failure 53 (missing), 75 (not a readable file) or 481 (not a GIF or BMP picture).
    Picture load(const std::string& path) override;
};

}  // namespace ver2
