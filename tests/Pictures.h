// SPDX-License-Identifier: Apache-2.0
#pragma once
// Picture files made by the tests: GIFs through giflib's encoder, BMPs byte by byte, and the
// broken kinds every backend must refuse alike.
#include <gif_lib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ver2::test::pictures {

inline std::string le16(uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
inline std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

struct Rgb {
    uint8_t r, g, b;
};

struct GifSpec {
    int width = 1, height = 1;               // the logical screen
    int left = 0, top = 0, w = 0, h = 0;     // the image on it; 0 for the whole screen
    std::vector<Rgb> palette = {{0, 0, 0}};  // padded to a power of two
    std::vector<uint8_t> indexes = {};       // w * h, rows top-down
    int transparent = -1;
    bool interlace = false;
};

inline std::string gif(GifSpec s) {
    if (s.w == 0) s.w = s.width;
    if (s.h == 0) s.h = s.height;
    if (s.indexes.empty()) s.indexes.assign(static_cast<std::size_t>(s.w * s.h), 0);
    std::string out;
    int error = 0;
    GifFileType* file = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), n);
            return n;
        },
        &error);
    if (!file) throw std::runtime_error("EGifOpen");
    EGifSetGifVersion(file, true);
    std::size_t colours = 2;
    while (colours < s.palette.size()) colours *= 2;
    std::vector<GifColorType> table(colours, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < s.palette.size(); ++i)
        table[i] = {s.palette[i].r, s.palette[i].g, s.palette[i].b};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours), table.data());
    bool ok = EGifPutScreenDesc(file, s.width, s.height, 8, 0, map) == GIF_OK;
    if (s.transparent >= 0) {
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, s.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        ok = ok && EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(file, s.left, s.top, s.w, s.h, s.interlace, nullptr) == GIF_OK;
    std::vector<int> rows;
    if (s.interlace) {
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int r = start; r < s.h; r += step) rows.push_back(r);
    } else {
        for (int r = 0; r < s.h; ++r) rows.push_back(r);
    }
    for (int r : rows)
        ok = ok &&
             EGifPutLine(file, s.indexes.data() + static_cast<std::size_t>(r) * s.w, s.w) == GIF_OK;
    GifFreeMapObject(map);
    EGifCloseFile(file, &error);
    if (!ok) throw std::runtime_error("cannot encode the GIF");
    return out;
}

// A BMP: file header, info header of `header` bytes (12 for the old core header), what follows
// it (bit masks, colour table: `table`) and the pixel rows as given.
struct BmpSpec {
    int32_t width = 1, height = 1;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    uint32_t header = 40;
    uint32_t colours = 0;          // the announced table size, 0 for "as the bit depth allows"
    std::string table = {};        // masks and colour table, written right after the header
    std::string headerMasks = {};  // for headers of 52 bytes and more: R, G, B (, A) masks
    std::string rows = {};
};

inline std::string bmp(const BmpSpec& s) {
    std::string info;
    if (s.header == 12) {
        info = le32(12) + le16(static_cast<uint32_t>(s.width)) +
               le16(static_cast<uint32_t>(s.height)) + le16(1) + le16(s.bpp);
    } else {
        info = le32(s.header) + le32(static_cast<uint32_t>(s.width)) +
               le32(static_cast<uint32_t>(s.height)) + le16(1) + le16(s.bpp) + le32(s.compression) +
               le32(static_cast<uint32_t>(s.rows.size())) + le32(2835) + le32(2835) +
               le32(s.colours) + le32(0);
        info += s.headerMasks;
        info.resize(s.header, '\0');
    }
    const uint32_t offBits = static_cast<uint32_t>(14 + info.size() + s.table.size());
    return "BM" + le32(offBits + static_cast<uint32_t>(s.rows.size())) + le32(0) + le32(offBits) +
           info + s.table + s.rows;
}

// A complete small GIF and BMP, and every kind of file that holds no readable picture.
inline std::string goodGif() {
    return gif({.width = 4, .height = 4, .palette = {{0, 0, 0}, {200, 30, 30}}});
}
inline std::string goodBmp() {
    return bmp({.width = 2, .height = 2, .rows = std::string(16, '\x40')});
}

struct Broken {
    const char* what;
    std::string bytes;
};

inline std::vector<Broken> brokenPictures() {
    const std::string g = goodGif(), b = goodBmp();
    return {
        {"header-only GIF", g.substr(0, 13)},
        {"GIF cut in its pixels", g.substr(0, g.size() - 6)},
        {"GIF without an image", g.substr(0, 13 + 6) + ";"},  // screen, colour table, trailer
        {"BMP cut after its headers", b.substr(0, 54)},
        {"BMP cut in its last row", b.substr(0, b.size() - 1)},
        {"PNG under a picture's name", std::string("\x89PNG\r\n\x1a\n", 8) + le32(13) + "IHDR"},
        {"text under a picture's name", "Service Pack 2 (Version: 2.1)\n"},
        {"zero bytes", ""},
    };
}

}  // namespace ver2::test::pictures
