// SPDX-License-Identifier: Apache-2.0
// The picture decoder every backend shares, on arbitrary file bytes: it either refuses them as
// "Invalid picture" or gives a picture whose pixels fill exactly its sane size; it never reads
// beyond the bytes, and never allocates for a size the file cannot justify. Every allocation
// made while decoding is counted (the sanitizer's allocator hooks see giflib's too), so an input
// that costs memory, and with it time, out of proportion to its bytes is a finding.
#include <sanitizer/allocator_interface.h>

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

bool counting = false;
uint64_t allocated = 0;

void onMalloc(const volatile void*, std::size_t size) {
    if (counting) allocated += size;
}
void onFree(const volatile void*) {}

uint32_t u16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// The most pixels a file of these bytes may make the decoder hold: a GIF's screen and a
// run-length BMP are bounded by an absolute area (their pixels need not be coded); an
// uncompressed BMP holds every row, at least one bit a pixel.
uint64_t pixelsJustified(std::string_view bytes) {
    constexpr uint64_t kUncodedArea = uint64_t{1} << 22;
    if (bytes.substr(0, 3) == "GIF") return kUncodedArea;
    const bool runLength = bytes.size() >= 34 && u16(bytes, 14) != 12 &&
                           (bytes[30] == 1 || bytes[30] == 2) && u16(bytes, 31) == 0 &&
                           bytes[33] == 0;
    return runLength ? kUncodedArea : 8 * static_cast<uint64_t>(bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const uint64_t justified = pixelsJustified(bytes);
    // The picture's pixels, one row of a GIF image, giflib's tables and the colour table.
    const uint64_t budget = 4 * justified + (1u << 20);
    allocated = 0;
    counting = true;
    try {
        const ver2::DecodedPicture p = ver2::decodePicture(bytes);
        counting = false;
        if (p.width < 1 || p.height < 1 || p.width > 16384 || p.height > 16384)
            fail("picture of an insane size");
        if (p.pixels.size() != static_cast<std::size_t>(p.width) * p.height)
            fail("pixels do not fill the picture");
        if (p.pixels.size() > justified) fail("picture larger than its bytes justify");
    } catch (const ver2::Failure& f) {
        counting = false;
        if (f.record().Number != ver2::err::InvalidPicture) fail("refused with another number");
    }
    counting = false;
    if (allocated > budget) fail("allocated more than its bytes justify");
    return 0;
}
