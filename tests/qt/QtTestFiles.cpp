// SPDX-License-Identifier: Apache-2.0
#include "tests/qt/QtTestFiles.h"

#include <gif_lib.h>

#include <QPainter>
#include <map>
#include <stdexcept>
#include <vector>

namespace ver2::test {

// Makes picture files for the Qt tests and measures what widgets draw. writeGif turns an image
// into a palette and one index byte per pixel, then writes both through giflib, throwing
// std::runtime_error on failure. framedPicture supplies images with a transparent edge for it,
// while shot and pixelsUnlike go the other way, from a widget to a count of differing pixels.
void writeGif(const std::string& path, const QImage& source) {
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    std::map<QRgb, int> index;
    std::vector<GifColorType> colors{{0, 0, 0}};  // 0: transparent
    std::vector<GifByteType> pixels;
    pixels.reserve(static_cast<std::size_t>(img.width() * img.height()));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Only alpha 0 becomes transparent; a half-transparent pixel is stored opaque in its
            // own colour.
            if (qAlpha(p) == 0) {
                pixels.push_back(0);
                continue;
            }
            // The next free index is the palette size before the push, so the first colour gets 1
            // and index 0 stays transparent.
            auto [it, fresh] = index.try_emplace(p | 0xFF000000u, static_cast<int>(colors.size()));
            if (fresh) {
                if (colors.size() == 256) throw std::runtime_error("too many colours for a GIF");
                colors.push_back({static_cast<GifByteType>(qRed(p)),
                                  static_cast<GifByteType>(qGreen(p)),
                                  static_cast<GifByteType>(qBlue(p))});
            }
            pixels.push_back(static_cast<GifByteType>(it->second));
        }
    // GifMakeMapObject copies 256 entries, so the table must be that long.
    colors.resize(256, GifColorType{0, 0, 0});

    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) throw std::runtime_error("cannot write " + path);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, 0};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    bool ok = EGifPutScreenDesc(gif, img.width(), img.height(), 8, 0, map) == GIF_OK &&
              EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, img.width(), img.height(), false, nullptr) == GIF_OK;
    // Stops at the first failed line; the map and the file are still released before the error is
    // thrown.
    for (int y = 0; ok && y < img.height(); ++y)
        ok = EGifPutLine(gif, pixels.data() + static_cast<std::ptrdiff_t>(y) * img.width(),
                         img.width()) == GIF_OK;
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

QImage framedPicture(QSize size, QColor color, int margin) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // A 105 x 105 picture with margin 8 is filled from pixel 8 to 96, 89 pixels each way.
    p.fillRect(QRect(QPoint(0, 0), size).adjusted(margin, margin, -margin, -margin), color);
    return img;
}

QImage shot(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int pixelsUnlike(const QImage& image, const QRect& area, QColor background) {
    int count = 0;
    // Clipping keeps the reads inside the image; an area wholly outside it is empty and counts 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (QColor(image.pixel(x, y)).rgb() != background.rgb()) ++count;
    return count;
}

}  // namespace ver2::test
