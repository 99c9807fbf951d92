// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32PictureLoader.h"

#include <memory>

namespace ver2 {

// Loads pictures by path and hands the elements their pixels; a picture of another type or of zero
// width gives nullptr, so callers test before drawing.
const DecodedPicture* pixelsOf(const Picture& picture) {
    const auto* p = dynamic_cast<const Win32Picture*>(picture.get());
    return p && p->image.width > 0 ? &p->image : nullptr;
}

Picture Win32PictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<PictureData>(path);
    return std::make_shared<Win32Picture>(path, decodePictureFile(path));
}

}  // namespace ver2
