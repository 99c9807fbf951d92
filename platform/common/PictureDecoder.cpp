// SPDX-License-Identifier: Apache-2.0
#include "platform/common/PictureDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "platform/Failure.h"

namespace ver2 {

namespace {

constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t{1} << 25;
// The largest file worth reading: a 32-bit BMP of the largest picture, with room for headers.
constexpr std::size_t kMaxFileBytes = static_cast<std::size_t>(4 * kMaxPixels) + (1u << 20);
// The largest area a picture may declare without coding its pixels: a GIF's screen (what its
// image leaves uncovered is not coded at all) and a run-length BMP (one code skips 255 columns
// and rows, the end code all the rest). 2^22 pixels are more than three times the large
// layout's 1280 x 1024, which no picture of a panel needs to exceed; decoded, 16 MB.
constexpr int64_t kMaxUncodedArea = int64_t{1} << 22;

[[noreturn]] void invalid() {
    raise(err::InvalidPicture, "Invalid picture", "Ver2");
}

bool saneSize(int64_t w, int64_t h) {
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// The most pixels a byte of a GIF can stand for: a code of b bits stands for a string of at
// most 2^b pixels (the table it indexes has 2^b entries, each one pixel longer than the one
// before at most), and b is at most 12. So n bytes code at most 4096 * 8 / 12 * n pixels; the
// count byte of every data sub-block and the headers leave room for the odd pixel more.
constexpr int64_t kGifPixelsPerByte = 4096 * 8 / 12 + 1;

// Whether `bytes` bytes could code an image of w x h pixels.
bool gifCanHold(std::size_t bytes, int64_t w, int64_t h) {
    return w * h <= kGifPixelsPerByte * static_cast<int64_t>(bytes);
}

// A GIF's logical screen: each side sane, the area no larger than a panel can use.
bool gifScreenFits(int64_t w, int64_t h) {
    return saneSize(w, h) && w * h <= kMaxUncodedArea;
}

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t rgb(unsigned r, unsigned g, unsigned b) {
    return kOpaque | r << 16 | g << 8 | b;
}

// ---------------------------------------------------------------------------------------- GIF

struct GifSource {
    std::string_view data;
    std::size_t pos = 0;
};

int readGif(GifFileType* gif, GifByteType* buf, int wanted) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    const std::size_t take =
        std::min(static_cast<std::size_t>(std::max(wanted, 0)), src->data.size() - src->pos);
    std::memcpy(buf, src->data.data() + src->pos, take);
    src->pos += take;
    return static_cast<int>(take);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// The logical screen with the file's first image on it; what the image leaves uncovered is
// transparent, and so is the colour a graphic control block names transparent. A file that
// ends before its first image is complete is no picture; what follows that image is not read.
// Memory and time stay bounded: the screen by an absolute area (kMaxUncodedArea: a small
// image on a large screen is a well-formed picture, the uncovered part costs no bytes), the
// image by its bytes (one larger than the bytes after its descriptor can code is refused
// before its pixels are read), and the image is decoded a row at a time straight onto the
// screen, so no buffer of the image's size is ever allocated.
DecodedPicture decodeGif(std::string_view bytes) {
    GifSource src{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, readGif, &error));
    if (!gif || !gifScreenFits(gif->SWidth, gif->SHeight)) invalid();
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) invalid();
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) invalid();
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(block[0], block + 1, &gcb);
                transparent = gcb.TransparentColor;
            }
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) invalid();
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) invalid();  // the trailer, or a broken record
        if (DGifGetImageDesc(gif.get()) != GIF_OK) invalid();
        break;
    }
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !saneSize(desc.Width, desc.Height) ||
        !gifCanHold(bytes.size() - src.pos, desc.Width, desc.Height))
        invalid();

    DecodedPicture out{gif->SWidth, gif->SHeight, {}};
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    auto readRow = [&](int y) {
        if (DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_OK) invalid();
        const int cy = desc.Top + y;
        if (cy >= out.height) return;
        uint32_t* row = out.pixels.data() + static_cast<std::size_t>(cy) * out.width;
        for (int x = 0; x < desc.Width && desc.Left + x < out.width; ++x) {
            const int index = line[static_cast<std::size_t>(x)];
            uint32_t colour = kOpaque;  // an index beyond the colour table is black
            if (index == transparent)
                colour = 0;
            else if (index < map->ColorCount)
                colour =
                    rgb(map->Colors[index].Red, map->Colors[index].Green, map->Colors[index].Blue);
            row[desc.Left + x] = colour;
        }
    };
    if (desc.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) readRow(y);
    } else {
        for (int y = 0; y < desc.Height; ++y) readRow(y);
    }
    return out;
}

// ---------------------------------------------------------------------------------------- BMP

class Bytes {
  public:
    explicit Bytes(std::string_view b) : b_(b) {}
    std::size_t size() const { return b_.size(); }
    bool has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    unsigned u8(std::size_t at) const { return static_cast<unsigned char>(b_[at]); }
    uint32_t u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    int32_t s32(std::size_t at) const { return static_cast<int32_t>(u32(at)); }
    // The bytes from `at` on; the caller has checked with has() that they are there.
    const unsigned char* at(std::size_t at) const {
        return reinterpret_cast<const unsigned char*>(b_.data() + at);
    }

  private:
    std::string_view b_;
};

// One colour channel given by a bit mask, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;
    explicit Channel(uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = (uint64_t{1} << std::popcount(m)) - 1;
    }
    unsigned get(uint32_t px) const {
        if (max == 0) return 0;
        return static_cast<unsigned>(std::min<uint64_t>((px & mask) >> shift, max) * 255 / max);
    }
};

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// What a BMP's headers declare, once checked.
struct BmpHeader {
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = kRgb, colours = 0;
    bool core = false, topDown = false;
    std::size_t tableAt = 0;           // the colour table, after the headers and any bit masks
    std::size_t offBits = 0;           // the pixels
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint64_t stride = 0;               // bytes per uncompressed row

    bool paletted() const { return bpp == 1 || bpp == 4 || bpp == 8; }
    bool runLength() const { return compression == kRle8 || compression == kRle4; }
    // The end of the pixels of an uncompressed picture: nothing after it is read.
    uint64_t end() const { return offBits + stride * static_cast<uint64_t>(height); }
};

// Whether the bit depth goes with the compression, in one of the forms Windows itself writes.
bool knownForm(const BmpHeader& h, uint32_t header) {
    if (!(h.paletted() || h.bpp == 16 || h.bpp == 24 || h.bpp == 32)) return false;
    switch (h.compression) {
        case kRgb:
            return true;
        case kRle8:
            return h.bpp == 8;
        case kRle4:
            return h.bpp == 4;
        case kBitFields:
            return (h.bpp == 16 || h.bpp == 32) && header != 64;
        default:
            return false;
    }
}

// The headers, from the file's first bytes `b` of a file of `fileSize` bytes (`b` may be only
// the start of the file: the headers are all that is read). Refuses, before any pixel is
// allocated, a picture of insane size, an uncompressed one whose rows the file cannot hold,
// and a run-length one larger than kMaxUncodedArea or stored top-down (run-length pictures
// are stored bottom-up only).
BmpHeader readBmpHeader(const Bytes& b, uint64_t fileSize) {
    if (!b.has(0, 18) || b.u8(0) != 'B' || b.u8(1) != 'M') invalid();
    BmpHeader h;
    h.offBits = b.u32(10);
    const uint32_t header = b.u32(14);
    h.core = header == 12;
    const bool known = h.core || header == 40 || header == 52 || header == 56 || header == 64 ||
                       header == 108 || header == 124;
    if (!known || !b.has(14, header)) invalid();
    uint32_t planes;
    if (h.core) {
        h.width = b.u16(18), h.height = b.u16(20), planes = b.u16(22), h.bpp = b.u16(24);
    } else {
        h.width = b.s32(18), h.height = b.s32(22), planes = b.u16(26), h.bpp = b.u16(28);
        h.compression = b.u32(30), h.colours = b.u32(46);
    }
    h.topDown = h.height < 0;
    if (h.topDown) h.height = -h.height;
    if (planes != 1 || !saneSize(h.width, h.height) || !knownForm(h, header)) invalid();

    h.tableAt = 14 + header;
    if (h.compression == kBitFields) {
        const std::size_t at = header == 40 ? h.tableAt : 54;  // after a 40-byte header, else in it
        if (!b.has(at, 12)) invalid();
        for (int i = 0; i < 3; ++i) h.masks[i] = b.u32(at + 4 * i);
        if (header >= 56) h.masks[3] = b.u32(66);
        if (header == 40) h.tableAt += 12;
    } else if (h.bpp == 16) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    } else if (h.bpp == 32) {
        h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
    }
    if (h.offBits < h.tableAt || h.offBits >= fileSize) invalid();
    h.stride = (static_cast<uint64_t>(h.width) * h.bpp + 31) / 32 * 4;
    if (h.runLength() ? h.topDown || h.width * h.height > kMaxUncodedArea : h.end() > fileSize)
        invalid();
    return h;
}

// The colour table: as many entries as announced (or the bit depth allows) and present
// before the pixels; empty for a picture without one.
std::vector<uint32_t> readPalette(const Bytes& b, const BmpHeader& h) {
    std::vector<uint32_t> palette;
    if (!h.paletted()) return palette;
    const std::size_t entry = h.core ? 3 : 4;
    const std::size_t most = std::size_t{1} << h.bpp;
    const std::size_t wanted = h.colours == 0 ? most : std::min<std::size_t>(h.colours, most);
    const std::size_t present = (h.offBits - h.tableAt) / entry;
    palette.resize(std::min(wanted, present));
    if (palette.empty()) invalid();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::size_t at = h.tableAt + i * entry;
        palette[i] = rgb(b.u8(at + 2), b.u8(at + 1), b.u8(at));
    }
    return palette;
}

// A pixel writer that knows the row order; an index beyond the colour table is black.
struct BmpCanvas {
    const BmpHeader& h;
    const std::vector<uint32_t>& palette;
    DecodedPicture& out;
    uint32_t colour(std::size_t index) const {
        return index < palette.size() ? palette[index] : kOpaque;
    }
    uint32_t* row(int64_t stored) const {
        const int64_t y = h.topDown ? stored : h.height - 1 - stored;
        return out.pixels.data() + static_cast<std::size_t>(y * h.width);
    }
};

// Run-length codes from the bottom row up; what the codes skip shows the first colour of the
// table. Ends at the end-of-picture code; a file cut before it is no picture.
void decodeRunLength(const Bytes& b, const BmpCanvas& c) {
    std::fill(c.out.pixels.begin(), c.out.pixels.end(), c.colour(0));
    const bool four = c.h.compression == kRle4;
    const int64_t width = c.h.width, height = c.h.height;
    auto nibbleOrByte = [&](unsigned byte, int64_t i) {
        return four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte;
    };
    auto put = [&](int64_t x, int64_t row, unsigned index) {
        if (x < width && row < height) c.row(row)[x] = c.colour(index);
    };
    std::size_t at = c.h.offBits;
    int64_t x = 0, row = 0;
    for (;;) {
        if (!b.has(at, 2)) invalid();  // cut before the end-of-picture code
        const unsigned count = b.u8(at), value = b.u8(at + 1);
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count && x < width; ++i, ++x)
                put(x, row, nibbleOrByte(value, i));
        } else if (value == 0) {
            x = 0, ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (!b.has(at, 2)) invalid();
            x += b.u8(at), row += b.u8(at + 1);
            at += 2;
        } else {
            const std::size_t used = four ? (value + 1) / 2 : value;
            if (!b.has(at, used)) invalid();
            for (unsigned i = 0; i < value; ++i, ++x)
                put(x, row, nibbleOrByte(b.u8(at + (four ? i / 2 : i)), i));
            at += (used + 1) & ~std::size_t{1};  // absolute runs keep 16-bit alignment
        }
    }
}

// Every uncompressed row, present as readBmpHeader checked.
void decodeRows(const Bytes& b, const BmpCanvas& c) {
    const BmpHeader& h = c.h;
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    for (int64_t row = 0; row < h.height; ++row) {
        const std::size_t line = h.offBits + static_cast<std::size_t>(row * h.stride);
        uint32_t* dst = c.row(row);
        if (h.bpp == 24) {
            // The form of the background pictures: they are the largest files a window
            // decodes at its start.
            const unsigned char* src = b.at(line);
            for (int64_t x = 0; x < h.width; ++x, src += 3) dst[x] = rgb(src[2], src[1], src[0]);
            continue;
        }
        for (int64_t x = 0; x < h.width; ++x) {
            if (h.paletted()) {
                const uint64_t bit = static_cast<uint64_t>(x) * h.bpp;
                const unsigned byte = b.u8(line + static_cast<std::size_t>(bit / 8));
                const unsigned shift = 8 - h.bpp - static_cast<unsigned>(bit % 8);
                dst[x] = c.colour((byte >> shift) & ((1u << h.bpp) - 1));
                continue;
            }
            const std::size_t at = line + static_cast<std::size_t>(x) * (h.bpp / 8);
            const uint32_t px = h.bpp == 16 ? b.u16(at) : b.u32(at);
            uint32_t colour = rgb(red.get(px), green.get(px), blue.get(px));
            if (alpha.mask) colour = (colour & 0x00FFFFFF) | uint32_t{alpha.get(px)} << 24;
            dst[x] = colour;
        }
    }
}

// Every pixel row present, in one of the forms Windows itself writes: 1, 4 and 8 bits through
// a colour table (also run-length coded at 8 and 4 bits), 16 and 32 bits plain or through bit
// masks, and 24 bits; with the old core header or an info header of any known size.
DecodedPicture decodeBmp(std::string_view data) {
    const Bytes b(data);
    const BmpHeader h = readBmpHeader(b, b.size());
    const std::vector<uint32_t> palette = readPalette(b, h);
    DecodedPicture out{static_cast<int>(h.width), static_cast<int>(h.height), {}};
    out.pixels.assign(static_cast<std::size_t>(h.width * h.height), 0);
    const BmpCanvas canvas{h, palette, out};
    if (h.runLength())
        decodeRunLength(b, canvas);
    else
        decodeRows(b, canvas);
    return out;
}

}  // namespace

std::size_t maxPictureFileBytes() {
    return kMaxFileBytes;
}

constexpr uint64_t kAllOfIt = std::numeric_limits<uint64_t>::max();

uint64_t pictureBytesNeeded(std::string_view head, uint64_t fileSize) {
    if (head.substr(0, 6) == "GIF87a" || head.substr(0, 6) == "GIF89a") {
        const Bytes b(head);
        if (!b.has(6, 4) || !gifScreenFits(b.u16(6), b.u16(8))) invalid();
        return kAllOfIt;
    }
    if (head.substr(0, 2) == "BM") {
        const BmpHeader h = readBmpHeader(Bytes(head), fileSize);
        return h.runLength() ? kAllOfIt : h.end();
    }
    invalid();
}

DecodedPicture decodePictureFrom(uint64_t size, const PictureReader& read) {
    const uint64_t cap = kMaxFileBytes;
    if (size > cap) invalid();  // larger than any picture worth reading: not read at all
    std::string data(static_cast<std::size_t>(std::min<uint64_t>(size, kPictureHeadBytes)), '\0');
    std::size_t used = 0;
    for (std::size_t n = 1; used < data.size() && n > 0; used += n)
        n = read(data.data() + used, data.size() - used);
    data.resize(used);
    // The rest only as far as the headers leave the decoder anything to read; one byte more
    // than the size shows a file that grew since its size was taken.
    const uint64_t limit =
        std::min(pictureBytesNeeded(data, std::max<uint64_t>(size, used)), cap + 1);
    std::size_t want = static_cast<std::size_t>(std::min(limit, size + 1));
    for (;;) {
        if (used == data.size()) {
            if (used >= limit) break;
            data.resize(static_cast<std::size_t>(
                std::min<uint64_t>(std::max(want, 2 * data.size()), limit)));
            want = 0;
        }
        const std::size_t n = read(data.data() + used, data.size() - used);
        if (n == 0) break;
        used += n;
    }
    if (used > cap) invalid();
    data.resize(used);
    return decodePicture(data);
}

DecodedPicture decodePicture(std::string_view bytes) {
    if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") return decodeGif(bytes);
    if (bytes.substr(0, 2) == "BM") return decodeBmp(bytes);
    invalid();
}

}  // namespace ver2
