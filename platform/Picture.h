// SPDX-License-Identifier: Apache-2.0
#pragma once
// A loaded picture: immutable and shared by every element that shows it.
//
// A null Picture (no object) means "no picture was ever set"; a Picture whose path is empty is
// the empty picture, which shows nothing. Backends that decode pixels derive from PictureData.
#include <memory>
#include <string>

namespace ver2 {

struct PictureData {
    explicit PictureData(std::string p) : path(std::move(p)) {}
    virtual ~PictureData() = default;
    std::string path;  // exactly as the panel handed it to the loader
    bool isEmpty() const { return path.empty(); }
};

using Picture = std::shared_ptr<const PictureData>;

class PictureLoader {
  public:
    virtual ~PictureLoader() = default;
    // Loads a GIF or BMP file, recognised by content and decoded in full by the decoder every
    // backend shares (platform/common/PictureDecoder.h); the empty path gives the empty picture.
    // Throws Failure 53 (missing), 75 (unreadable) or 481 (no complete picture).
    virtual Picture load(const std::string& path) = 0;
};

}  // namespace ver2
