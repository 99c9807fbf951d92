#include "platform/qt/QtPictureLoader.h"

#include <algorithm>
#include <vector>

#include "platform/linux/PictureDecoder.h"

namespace ver2 {

const QImage& imageOf(const Picture& picture) {
    static const QImage none;
    const auto* qt = dynamic_cast<const QtPicture*>(picture.get());
    return qt ? qt->image : none;
}

namespace {

// The decoded pixels themselves, without a copy: an opaque picture (every BMP without alpha, a
// GIF without a transparent pixel) as RGB32, which needs no conversion and draws as a plain
// copy; one with transparency converted once to the premultiplied form.
QImage pixelsOf(DecodedPicture&& decoded) {
    auto* pixels = new std::vector<uint32_t>(std::move(decoded.pixels));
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

}  // namespace

// The shared decoder decides what is a picture and gives the pixels, so this backend accepts
// and refuses exactly the files the other ones do.
Picture QtPictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<QtPicture>(path, QImage());
    return std::make_shared<QtPicture>(path, pixelsOf(decodePictureFile(path)));
}

}  // namespace ver2
