// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickPictureLoader.h"

#include <algorithm>

#include "platform/linux/PictureDecoder.h"

namespace ver2 {

const QImage& quickImageOf(const Picture& picture) {
    static const QImage none;
    const auto* quick = dynamic_cast<const QuickPicture*>(picture.get());
    return quick ? quick->image : none;
}

// The shared decoder decides what is a picture, so the Quick panel accepts and refuses exactly
// the files the widget and the headless ones do. The decoded rows are wrapped without a copy
// and converted once, to the premultiplied form textures are made from.
Picture QuickPictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<QuickPicture>(path, QImage());
    const DecodedPicture decoded = decodePictureFile(path);
    const QImage view(reinterpret_cast<const uchar*>(decoded.pixels.data()), decoded.width,
                      decoded.height, static_cast<qsizetype>(decoded.width) * 4,
                      QImage::Format_ARGB32);
    return std::make_shared<QuickPicture>(path,
                                          view.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

}  // namespace ver2
