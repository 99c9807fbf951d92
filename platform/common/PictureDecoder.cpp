// SPDX-License-Identifier: Apache-2.0
#include "platform/common/PictureDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/Failure.h"

namespace ver2 {

namespace {

constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t{1} << 25;
// The largest file worth reading: a 32-bit BMP of the largest picture, with room for headers.
constexpr std::size_t kMaxFileBytes = static_cast<std::size_t>(4 * kMaxPixels) + (1u << 20);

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
// Memory stays in proportion to the file: a screen larger than the largest image the whole
// file could code is no picture (a writer's screen holds its first image; a few bytes that
// declare millions of pixels would cost every backend that much memory for nothing), and an
// image larger than the bytes after its descriptor can code is refused before its pixels are
// read.
DecodedPicture decodeGif(std::string_view bytes) {
    GifSource src{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, readGif, &error));
    if (!gif || !saneSize(gif->SWidth, gif->SHeight) ||
        !gifCanHold(bytes.size(), gif->SWidth, gif->SHeight))
        invalid();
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

    std::vector<GifPixelType> indexes(static_cast<std::size_t>(desc.Width) * desc.Height);
    auto readRow = [&](int row) {
        if (DGifGetLine(gif.get(), indexes.data() + static_cast<std::size_t>(row) * desc.Width,
                        desc.Width) != GIF_OK)
            invalid();
    };
    if (desc.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) readRow(row);
    } else {
        for (int row = 0; row < desc.Height; ++row) readRow(row);
    }

    DecodedPicture out{gif->SWidth, gif->SHeight, {}};
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < desc.Height; ++y) {
        const int cy = desc.Top + y;
        if (cy >= out.height) break;
        for (int x = 0; x < desc.Width; ++x) {
            const int cx = desc.Left + x;
            if (cx >= out.width) break;
            const int index = indexes[static_cast<std::size_t>(y) * desc.Width + x];
            uint32_t colour = kOpaque;  // an index beyond the colour table is black
            if (index == transparent)
                colour = 0;
            else if (index < map->ColorCount)
                colour =
                    rgb(map->Colors[index].Red, map->Colors[index].Green, map->Colors[index].Blue);
            out.pixels[static_cast<std::size_t>(cy) * out.width + cx] = colour;
        }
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

// Every pixel row present, in one of the forms Windows itself writes: 1, 4 and 8 bits through
// a colour table (also run-length coded at 8 and 4 bits), 16 and 32 bits plain or through bit
// masks, and 24 bits; with the old core header or an info header of any known size.
DecodedPicture decodeBmp(std::string_view data) {
    const Bytes b(data);
    if (!b.has(0, 18) || b.u8(0) != 'B' || b.u8(1) != 'M') invalid();
    const uint32_t offBits = b.u32(10);
    const uint32_t header = b.u32(14);
    const bool core = header == 12;
    const bool known = core || header == 40 || header == 52 || header == 56 || header == 64 ||
                       header == 108 || header == 124;
    if (!known || !b.has(14, header)) invalid();

    int64_t width, height;
    uint32_t planes, bpp, compression = kRgb, colours = 0;
    if (core) {
        width = b.u16(18), height = b.u16(20), planes = b.u16(22), bpp = b.u16(24);
    } else {
        width = b.s32(18), height = b.s32(22), planes = b.u16(26), bpp = b.u16(28);
        compression = b.u32(30), colours = b.u32(46);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (planes != 1 || !saneSize(width, height)) invalid();

    std::size_t tableAt = 14 + header;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    const bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
    bool fine = paletted || bpp == 16 || bpp == 24 || bpp == 32;
    if (compression == kRle8)
        fine = fine && bpp == 8;
    else if (compression == kRle4)
        fine = fine && bpp == 4;
    else if (compression == kBitFields)
        fine = fine && (bpp == 16 || bpp == 32) && header != 64;
    else
        fine = fine && compression == kRgb;
    if (!fine) invalid();
    if (compression == kBitFields) {
        const std::size_t at = header == 40 ? tableAt : 54;  // after a 40-byte header, else in it
        if (!b.has(at, 12)) invalid();
        for (int i = 0; i < 3; ++i) masks[i] = b.u32(at + 4 * i);
        if (header >= 56) masks[3] = b.u32(66);
        if (header == 40) tableAt += 12;
    } else if (bpp == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    if (offBits < tableAt || offBits >= b.size()) invalid();

    // The colour table: as many entries as announced (or the bit depth allows) and present
    // before the pixels.
    std::vector<uint32_t> palette;
    if (paletted) {
        const std::size_t entry = core ? 3 : 4;
        const std::size_t most = std::size_t{1} << bpp;
        const std::size_t wanted = colours == 0 ? most : std::min<std::size_t>(colours, most);
        const std::size_t present = (offBits - tableAt) / entry;
        palette.resize(std::min(wanted, present));
        if (palette.empty()) invalid();
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::size_t at = tableAt + i * entry;
            palette[i] = rgb(b.u8(at + 2), b.u8(at + 1), b.u8(at));
        }
    }
    auto colour = [&](std::size_t index) {
        return index < palette.size() ? palette[index] : kOpaque;
    };

    const bool runLength = compression == kRle8 || compression == kRle4;
    const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    if (!runLength && !b.has(offBits, stride * static_cast<uint64_t>(height)))
        invalid();  // rows missing: refused before the picture is allocated

    DecodedPicture out{static_cast<int>(width), static_cast<int>(height), {}};
    out.pixels.assign(static_cast<std::size_t>(width * height), 0);
    auto put = [&](int64_t x, int64_t row, uint32_t c) {
        const int64_t y = topDown ? row : height - 1 - row;
        out.pixels[static_cast<std::size_t>(y * width + x)] = c;
    };

    if (runLength) {
        // Rows start bottom-up; what the codes skip shows the first colour of the table.
        std::fill(out.pixels.begin(), out.pixels.end(), colour(0));
        if (topDown) invalid();  // run-length pictures are stored bottom-up only
        const bool four = compression == kRle4;
        std::size_t at = offBits;
        int64_t x = 0, row = 0;
        auto nibbleOrByte = [&](unsigned byte, int64_t i) {
            return four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte;
        };
        for (;;) {
            if (!b.has(at, 2)) invalid();  // cut before the end-of-picture code
            const unsigned count = b.u8(at), value = b.u8(at + 1);
            at += 2;
            if (count > 0) {
                for (unsigned i = 0; i < count && x < width; ++i, ++x)
                    if (row < height) put(x, row, colour(nibbleOrByte(value, i)));
            } else if (value == 0) {
                x = 0, ++row;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (!b.has(at, 2)) invalid();
                x += b.u8(at), row += b.u8(at + 1);
                at += 2;
            } else {
                const std::size_t used = four ? (value + 1) / 2 : value;
                if (!b.has(at, used)) invalid();
                for (unsigned i = 0; i < value; ++i, ++x) {
                    const unsigned byte = b.u8(at + (four ? i / 2 : i));
                    if (x < width && row < height) put(x, row, colour(nibbleOrByte(byte, i)));
                }
                at += (used + 1) & ~std::size_t{1};  // absolute runs keep 16-bit alignment
            }
        }
        return out;
    }

    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (int64_t row = 0; row < height; ++row) {
        const std::size_t line = offBits + static_cast<std::size_t>(row * stride);
        if (bpp == 24) {
            // The form of the background pictures, a row at a time: they are the largest files
            // a window decodes at its start.
            const unsigned char* src = b.at(line);
            uint32_t* dst = out.pixels.data() +
                            static_cast<std::size_t>((topDown ? row : height - 1 - row) * width);
            for (int64_t x = 0; x < width; ++x, src += 3) dst[x] = rgb(src[2], src[1], src[0]);
            continue;
        }
        for (int64_t x = 0; x < width; ++x) {
            uint32_t c;
            if (paletted) {
                const uint64_t bit = static_cast<uint64_t>(x) * bpp;
                const unsigned byte = b.u8(line + static_cast<std::size_t>(bit / 8));
                const unsigned shift = 8 - bpp - static_cast<unsigned>(bit % 8);
                c = colour((byte >> shift) & ((1u << bpp) - 1));
            } else if (bpp == 24) {
                const std::size_t at = line + static_cast<std::size_t>(x) * 3;
                c = rgb(b.u8(at + 2), b.u8(at + 1), b.u8(at));
            } else {
                const std::size_t at = line + static_cast<std::size_t>(x) * (bpp / 8);
                const uint32_t px = bpp == 16 ? b.u16(at) : b.u32(at);
                c = rgb(red.get(px), green.get(px), blue.get(px));
                if (alpha.mask) c = (c & 0x00FFFFFF) | uint32_t{alpha.get(px)} << 24;
            }
            put(x, row, c);
        }
    }
    return out;
}

}  // namespace

std::size_t maxPictureFileBytes() {
    return kMaxFileBytes;
}

DecodedPicture decodePicture(std::string_view bytes) {
    if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") return decodeGif(bytes);
    if (bytes.substr(0, 2) == "BM") return decodeBmp(bytes);
    invalid();
}

}  // namespace ver2
