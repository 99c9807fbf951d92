// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtPictureLoader.h"

#include <algorithm>

#include "platform/common/PictureDecoder.h"

namespace ver2 {

const QImage& imageOf(const Picture& picture) {
    static const QImage none;
    const auto* qt = dynamic_cast<const QtPicture*>(picture.get());
    return qt ? qt->image : none;
}

// The shared decoder decides what is a picture and gives the pixels, so this backend accepts
// and refuses exactly the files the headless one does.
Picture QtPictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<QtPicture>(path, QImage());
    const DecodedPicture decoded = decodePictureFile(path);
    QImage image(decoded.width, decoded.height, QImage::Format_ARGB32);
    for (int y = 0; y < decoded.height; ++y)
        std::copy_n(decoded.pixels.data() + static_cast<std::size_t>(y) * decoded.width,
                    decoded.width, reinterpret_cast<uint32_t*>(image.scanLine(y)));
    // Premultiplied pixels draw fastest, and GIF transparency survives the conversion.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return std::make_shared<QtPicture>(path, std::move(image));
}

}  // namespace ver2
