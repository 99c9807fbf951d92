// SPDX-License-Identifier: Apache-2.0
#pragma once
// Pictures for the Qt Quick elements: decoded by the decoder every backend shares and kept as
// one image that every element showing the picture uses for its texture.
#include <QImage>

#include "platform/Picture.h"

namespace ver2 {

struct QuickPicture : PictureData {
    QuickPicture(std::string path, QImage img)
        : PictureData(std::move(path)), image(std::move(img)) {}
    QImage image;  // null for the empty picture
};

// The pixels of a picture, or a null image when it shows nothing (empty, or from a loader that
// does not decode).
const QImage& quickImageOf(const Picture& picture);

// Loads GIF and BMP files (the format decided by content, never by the file's name); paths are
// mapped from the panel's Windows form to native paths first.
class QuickPictureLoader : public PictureLoader {
  public:
    // Throws Failure 53 (missing), 75 (not a readable file) or 481 (not a GIF or BMP picture).
    Picture load(const std::string& path) override;
};

}  // namespace ver2
