// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/QtPictureLoader.h"

#include "platform/common/PictureDecoder.h"
#include "platform/qtgui/PictureImage.h"

namespace ver2 {

const QImage& imageOf(const Picture& picture) {
    static const QImage none;
    const auto* qt = dynamic_cast<const QtPicture*>(picture.get());
    return qt ? qt->image : none;
}

// The shared decoder decides what is a picture and gives the pixels, so this backend accepts
// and refuses exactly the files the other ones do.
Picture QtPictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<QtPicture>(path, QImage());
    return std::make_shared<QtPicture>(path, imageOf(decodePictureFile(path)));
}

}  // namespace ver2
