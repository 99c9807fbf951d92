// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/PictureImage.h"

#include <algorithm>
#include <vector>

#include "platform/common/PictureDecoder.h"

namespace ver2 {

QImage imageOf(DecodedPicture&& decoded) {
    // The vector moves to the heap because the image only borrows its memory; the cleanup function
    // deletes it once the last image sharing it is gone.
    auto* pixels = new std::vector<uint32_t>(std::move(decoded.pixels));
    // The top byte is alpha: 0xFF102030 counts as opaque, 0x80102030 does not.
    const bool opaque =
        std::all_of(pixels->begin(), pixels->end(), [](uint32_t p) { return p >> 24 == 0xFF; });
    QImage image(
        reinterpret_cast<uchar*>(pixels->data()), decoded.width, decoded.height,
        static_cast<qsizetype>(decoded.width) * 4,
        opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32,
        [](void* p) { delete static_cast<std::vector<uint32_t>*>(p); }, pixels);
    if (!opaque) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace ver2
