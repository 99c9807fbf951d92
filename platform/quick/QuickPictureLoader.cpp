// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickPictureLoader.h"

#include "platform/common/PictureDecoder.h"
#include "platform/qtgui/PictureImage.h"

namespace ver2 {

const QImage& quickImageOf(const Picture& picture) {
    static const QImage none;
    const auto* quick = dynamic_cast<const QuickPicture*>(picture.get());
    return quick ? quick->image : none;
}

// The shared decoder decides what is a picture and gives the pixels, so this backend accepts
// and refuses exactly the files the other ones do.
Picture QuickPictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<QuickPicture>(path, QImage());
    return std::make_shared<QuickPicture>(path, imageOf(decodePictureFile(path)));
}

}  // namespace ver2
