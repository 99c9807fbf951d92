// SPDX-License-Identifier: Apache-2.0
#pragma once
// The picture loader fake: a picture is its path, nothing is decoded; the empty path gives the
// empty picture.
// Abilities the tests use:
// - missing: paths that fail with Failure 53 (the empty path too, when named);
// - onlyPresent: then only the paths in present (and the empty path) load, every other one
//   fails with Failure 53, as on a machine without picture files;
// - loads: every path asked for, in order.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Picture.h"

namespace ver2::test {

class FakePictures : public PictureLoader {
  public:
    Picture load(const std::string& path) override {
        loads.push_back(path);
        if (missing.count(path) != 0 || (onlyPresent && !path.empty() && present.count(path) == 0))
            raise(err::FileNotFound, "File not found", "Ver2");
        return std::make_shared<PictureData>(path);
    }

    std::set<std::string> missing;
    bool onlyPresent = false;
    std::set<std::string> present;
    std::vector<std::string> loads;
};

}  // namespace ver2::test
