// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one decoder that decides what a readable picture is, for every backend: GIF (through
// giflib, the first image of the file) and uncompressed, bit-field and run-length BMP. The
// headless loader keeps only the verdict, the Qt loader builds its image from the pixels, so a
// file that one backend refuses is refused by all of them, with the same report.
#include <cstdint>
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
// side 1..16384 pixels, at most 2^25 pixels in all; a GIF's screen no larger than an image its
// bytes could code). A GIF image or an uncompressed BMP that declares more pixels than its
// bytes hold is refused before its pixels are allocated.
DecodedPicture decodePicture(std::string_view bytes);

// The largest file worth reading: a 32-bit BMP of the largest picture, with room for headers.
// A larger file is refused without reading it.
std::size_t maxPictureFileBytes();

// Maps the panel's path to the native one, reads the file without blocking and decodes it.
// Throws Failure 53 (missing), 75 (a directory, device or unreadable file) or 481. Reading a
// file is the system's part: the backend of the system linked in defines this
// (platform/linux/PictureFile.cpp, platform/windows/WindowsPictureLoader.cpp).
DecodedPicture decodePictureFile(const std::string& path);

}  // namespace ver2
