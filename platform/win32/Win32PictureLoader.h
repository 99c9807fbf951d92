// SPDX-License-Identifier: Apache-2.0
#pragma once
// Pictures for the Win32 elements: the one decoder of every backend, its pixels kept as a
// device-independent bitmap (32 bits, top-down) that the elements draw from.
#include "platform/Picture.h"
#include "platform/common/PictureDecoder.h"

namespace ver2 {

struct Win32Picture : PictureData {
    Win32Picture(std::string p, DecodedPicture d)
        : PictureData(std::move(p)), image(std::move(d)) {}
    DecodedPicture image;
};

// The pixels of a picture, or nullptr for none (a null or empty picture).
const DecodedPicture* pixelsOf(const Picture& picture);

class Win32PictureLoader : public PictureLoader {
  public:
    // The empty path gives the empty picture; a file the decoder refuses raises its failure.
    Picture load(const std::string& path) override;
};

}  // namespace ver2
