// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one decoder that decides what a readable picture is, for every backend: GIF (through
// giflib, the first image of the file) and uncompressed, bit-field and run-length BMP. The
// headless loader keeps only the verdict, the Qt loader builds its image from the pixels, so a
// file that one backend refuses is refused by all of them, with the same report.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ver2 {

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, not premultiplied, rows top-down
};

// Decodes a file's bytes by content (the name is never consulted). Throws Failure 481
// "Invalid picture" for anything that is not a complete GIF or BMP picture of sane size (each
// side 1..16384 pixels, at most 2^25 pixels in all). What a picture declares without coding
// it (a GIF's logical screen, a run-length BMP) is at most 2^22 pixels; a GIF image larger
// than its bytes could code (about 2 700 pixels a byte) and an uncompressed BMP whose rows
// the file does not hold are refused. Every refusal comes before the pixels are allocated, and
// nothing larger than the picture itself (4 bytes a pixel) is allocated.
DecodedPicture decodePicture(std::string_view bytes);

// The largest file worth reading: a 32-bit BMP of the largest picture, with room for headers.
// A larger file is refused without reading it.
std::size_t maxPictureFileBytes();

// How much of a file's start pictureBytesNeeded needs to judge it.
constexpr std::size_t kPictureHeadBytes = 1024;

// Judges a picture file of `fileSize` bytes by its first bytes (its first kPictureHeadBytes,
// or all of a shorter file) before the rest is read: throws Failure 481 where the headers
// already rule a picture out (another format, a size beyond the bounds above, rows the file
// cannot hold); else returns how many of the file's bytes the decoder can use at most (the
// maximum of uint64_t where it reads to the end).
uint64_t pictureBytesNeeded(std::string_view head, uint64_t fileSize);

// Fills up to n bytes at buf from the file's next position; returns how many, 0 at its end.
// Throws the file's failure (75) where reading fails.
using PictureReader = std::function<std::size_t(char* buf, std::size_t n)>;

// Reads a picture file of `size` bytes (as the system gives it) through `read` and decodes
// it: a file above the cap is refused unread, one whose headers rule it out after its first
// kPictureHeadBytes, and no more of it is read than the decoder can use.
DecodedPicture decodePictureFrom(uint64_t size, const PictureReader& read);

// Maps the panel's path to the native one, reads the file without blocking and decodes it.
// Throws Failure 53 (missing), 75 (a directory, device or unreadable file) or 481. Reading a
// file is the system's part: the backend of the system linked in defines this
// (platform/linux/PictureFile.cpp, platform/windows/WindowsPictureLoader.cpp).
DecodedPicture decodePictureFile(const std::string& path);

}  // namespace ver2
