// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/PictureImage.h"

#include <vector>

#include "platform/common/PictureDecoder.h"

namespace ver2 {

QImage imageOf(DecodedPicture&& decoded) {
    auto* pixels = new std::vector<uint32_t>(std::move(decoded.pixels));
    // Every alpha byte 0xFF: one pass that the compiler vectorises (no early exit).
    uint32_t all = 0xFFFFFFFF;
    for (const uint32_t p : *pixels) all &= p;
    const bool opaque = all >> 24 == 0xFF;
    QImage image(
        reinterpret_cast<uchar*>(pixels->data()), decoded.width, decoded.height,
        static_cast<qsizetype>(decoded.width) * 4,
        opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32,
        [](void* p) { delete static_cast<std::vector<uint32_t>*>(p); }, pixels);
    if (!opaque) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace ver2
