// SPDX-License-Identifier: Apache-2.0
// The picture decoder every backend shares, on arbitrary file bytes: it either refuses them as
// "Invalid picture" or gives a picture whose pixels fill exactly its sane size; it never reads
// beyond the bytes, and never allocates for a size the file cannot hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/Failure.h"
#include "platform/common/PictureDecoder.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_picture: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const ver2::DecodedPicture p = ver2::decodePicture(bytes);
        if (p.width < 1 || p.height < 1 || p.width > 16384 || p.height > 16384)
            fail("picture of an insane size");
        if (p.pixels.size() != static_cast<std::size_t>(p.width) * p.height)
            fail("pixels do not fill the picture");
        // a byte of GIF data codes at most 4096 * 8 / 12 pixels: a GIF is no larger than that
        if (bytes.substr(0, 3) == "GIF" && p.pixels.size() > 2731 * size)
            fail("GIF picture larger than its bytes could code");
    } catch (const ver2::Failure& f) {
        if (f.record().Number != ver2::err::InvalidPicture) fail("refused with another number");
    }
    return 0;
}
