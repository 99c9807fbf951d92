// SPDX-License-Identifier: Apache-2.0
#include "platform/common/PictureDecoder.h"
#include "platform/linux/LinuxServices.h"

namespace ver2 {

// The picture is decoded in full, so a file that holds no readable picture fails here exactly
// as it fails in a backend that shows the pixels; only the verdict is kept.
Picture FilePictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<PictureData>(path);
    decodePictureFile(path);
    return std::make_shared<PictureData>(path);
}

}  // namespace ver2
