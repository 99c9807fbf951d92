// SPDX-License-Identifier: Apache-2.0
#include "GifFile.h"

#include <gif_lib.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace picgen {
namespace {

// One distinct colour of the flattened picture and the number of pixels that have it.
struct Entry {
    QRgb rgb;
    std::uint32_t count;
};

// Channel 0 is red and 1 is green; every other number reads blue.
int channel(QRgb c, int ch) {
    return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c);
}

// Median cut over the colour histogram, weighted by pixel count. Boxes are split at the
// weighted median of their widest channel until `want` boxes exist or none can be split.
std::vector<QRgb> medianCut(std::vector<Entry> colours, std::size_t want) {
    // A box is the half-open range [begin, end) of indices into `colours`. The ranges never
    // overlap, so sorting inside one box leaves the others as they were.
    struct Box {
        std::size_t begin, end;
    };
    // `colours` must not be empty, because the averages at the end divide by a box's pixel count.
    // writeGif calls this only with more than 255 colours.
    std::vector<Box> boxes{{0, colours.size()}};
    // Returns the largest channel range in the box and stores that channel in chOut. Starting from
    // -1 lets even a range of 0 set chOut, and a tie goes to the earlier channel.
    auto widest = [&](const Box& b, int& chOut) {
        int best = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (std::size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, channel(colours[i].rgb, ch));
                hi = std::max(hi, channel(colours[i].rgb, ch));
            }
            if (hi - lo > best) {
                best = hi - lo;
                chOut = ch;
            }
        }
        return best;
    };
    while (boxes.size() < want) {
        // Split the box whose widest range times pixel weight is largest.
        std::size_t pick = boxes.size();
        double pickScore = 0;
        int pickCh = 0;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const Box& b = boxes[k];
            if (b.end - b.begin < 2) continue;
            int ch = 0;
            int range = widest(b, ch);
            if (range == 0) continue;
            double weight = 0;
            for (std::size_t i = b.begin; i < b.end; ++i) weight += colours[i].count;
            // The square root damps the pixel count, so a big flat area does not draw all the
            // splits: range 40 over 10000 pixels scores 4000, while range 200 over 900 pixels
            // scores 6000 and is split first.
            double score = range * std::sqrt(weight);
            if (score > pickScore) {
                pickScore = score;
                pick = k;
                pickCh = ch;
            }
        }
        if (pick == boxes.size()) break;
        // Taken as a copy: boxes[pick] is overwritten below while the old end is still needed.
        Box b = boxes[pick];
        // The stable sort keeps colours that are equal in this channel in their earlier order, so
        // equal input gives the same cut.
        std::stable_sort(colours.begin() + static_cast<std::ptrdiff_t>(b.begin),
                         colours.begin() + static_cast<std::ptrdiff_t>(b.end),
                         [&](const Entry& x, const Entry& y) {
                             return channel(x.rgb, pickCh) < channel(y.rgb, pickCh);
                         });
        double total = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) total += colours[i].count;
        double run = 0;
        std::size_t cut = b.begin + 1;
        // Stopping before the last entry leaves at least one colour for the upper part. Counts 5,
        // 1, 1, 1 are cut after the first entry; with 1, 1, 1, 5 no earlier run reaches half of 8,
        // so the cut falls after the third.
        for (std::size_t i = b.begin; i < b.end - 1; ++i) {
            run += colours[i].count;
            cut = i + 1;
            if (run * 2 >= total) break;
        }
        boxes[pick] = {b.begin, cut};
        boxes.push_back({cut, b.end});
    }
    std::vector<QRgb> palette;
    for (const Box& b : boxes) {
        double r = 0, g = 0, bl = 0, n = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) {
            double w = colours[i].count;
            r += qRed(colours[i].rgb) * w;
            g += qGreen(colours[i].rgb) * w;
            bl += qBlue(colours[i].rgb) * w;
            n += w;
        }
        palette.push_back(qRgb(static_cast<int>(r / n + 0.5), static_cast<int>(g / n + 0.5),
                               static_cast<int>(bl / n + 0.5)));
    }
    // Two boxes can average to the same colour. Sorting brings such twins together for unique, so
    // the palette may end up shorter than `want`.
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    return palette;
}

// Returns a position in the palette, without the offset for the transparent index. The first of
// equally near entries wins.
int nearest(const std::vector<QRgb>& palette, QRgb c) {
    int best = 0;
    long bestD = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Green weighs most, as the eye is most sensitive to it.
        long dr = qRed(c) - qRed(palette[i]);
        long dg = qGreen(c) - qGreen(palette[i]);
        long db = qBlue(c) - qBlue(palette[i]);
        // The largest sum is 9 * 255 * 255 = 585225, which fits a 32-bit long.
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

QString gifError(int code) {
    const char* text = GifErrorString(code);
    return QString::fromLatin1(text ? text : "unknown GIF error");
}

}  // namespace

QString writeGif(const QImage& source, const QString& path) {
    // This format is not premultiplied, so the blend below can apply the alpha itself, and each
    // scan line can be read as QRgb values.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();

    // Blend onto the matte; -1 marks a transparent pixel.
    std::vector<std::int64_t> flat(static_cast<std::size_t>(w) * h);
    // The map is ordered by colour, so the palette does not depend on where in the picture a
    // colour first appears.
    std::map<QRgb, std::uint32_t> histogram;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            std::int64_t& out = flat[static_cast<std::size_t>(y) * w + x];
            // Left out of the histogram, so transparent pixels use up no palette entry.
            if (a < kAlphaCut) {
                out = -1;
                continue;
            }
            // Adding 127 rounds to nearest: black at alpha 128 gives (0 + 192 * 127 + 127) / 255 =
            // 96.
            auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
            const QRgb c = qRgb(mix(qRed(p), qRed(kMatte)), mix(qGreen(p), qGreen(kMatte)),
                                mix(qBlue(p), qBlue(kMatte)));
            out = c & 0xFFFFFF;
            ++histogram[c];
        }
    }

    std::vector<Entry> colours;
    for (const auto& [rgb, count] : histogram) colours.push_back({rgb, count});
    std::vector<QRgb> palette;
    // Index 0 is reserved for transparency, which leaves 255 of the 256 entries for colours.
    if (colours.size() <= 255) {
        for (const Entry& e : colours) palette.push_back(e.rgb);
    } else {
        palette = medianCut(colours, 255);
    }
    // The nearest entry is searched once for each distinct colour and not for each pixel. The
    // added 1 steps over index 0, and the highest result, 1 + 254, still fits a byte.
    std::map<QRgb, GifByteType> index;
    for (const Entry& e : colours)
        index[e.rgb] = static_cast<GifByteType>(1 + nearest(palette, e.rgb));

    std::array<GifColorType, 256> map{};
    map[0] = {static_cast<GifByteType>(qRed(kMatte)), static_cast<GifByteType>(qGreen(kMatte)),
              static_cast<GifByteType>(qBlue(kMatte))};
    for (std::size_t i = 0; i < palette.size(); ++i)
        map[i + 1] = {static_cast<GifByteType>(qRed(palette[i])),
                      static_cast<GifByteType>(qGreen(palette[i])),
                      static_cast<GifByteType>(qBlue(palette[i]))};
    // The colour table size must be a power of two.
    int bits = 1;
    while ((1 << bits) < static_cast<int>(palette.size()) + 1) ++bits;
    // giflib refuses a colour count that is not a power of two. Four colours and the transparent
    // entry make 5, so bits becomes 3 and the table has 8 entries; the unused ones stay black.
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> colourMap(
        GifMakeMapObject(1 << bits, map.data()), GifFreeMapObject);
    if (!colourMap) return QStringLiteral("out of memory for the colour table");

    int err = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &err);
    if (!gif) return gifError(err);
    // The reason is read before the close, because closing frees the handle.
    auto fail = [&]() {
        QString reason = gifError(gif->Error);
        EGifCloseFile(gif, &err);
        return reason;
    };
    // Transparency needs the 89a format.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, w, h, bits, 0, colourMap.get()) == GIF_ERROR) return fail();
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = 0;
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    const std::size_t extLen = EGifGCBToExtension(&gcb, ext);
    // The control block applies to the image that follows it, so it must be written before the
    // image descriptor.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLen), ext) == GIF_ERROR)
        return fail();
    if (EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_ERROR) return fail();
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::int64_t v = flat[static_cast<std::size_t>(y) * w + x];
            // Puts back the alpha byte that was masked off above, since the index is keyed by
            // opaque colours. Every opaque pixel was counted in the histogram, so at() finds its
            // entry.
            line[static_cast<std::size_t>(x)] =
                v < 0 ? 0 : index.at(static_cast<QRgb>(v) | 0xFF000000u);
        }
        if (EGifPutLine(gif, line.data(), w) == GIF_ERROR) return fail();
    }
    // Closing writes the end of the file and can fail too. The handle must not be used after it,
    // so the error comes from err and not through fail().
    if (EGifCloseFile(gif, &err) == GIF_ERROR) return gifError(err);
    // giflib creates the file readable by its owner only; pictures are for everyone.
    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return {};
}

}  // namespace picgen
