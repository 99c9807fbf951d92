// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a benchmark measures on must be what it means to measure on: the checks of its inputs,
// and the one way a benchmark says an input was wrong. A row with a wrong input is not
// measured, and the run fails (ver2-bench exits non-zero), so it can never show a goal as met.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace ver2::bench {

// The prefix of the error of a benchmark whose input was wrong.
inline constexpr const char* kWrongInput = "wrong input: ";

// Ends the benchmark with kWrongInput and `what`. Returns false, for `return wrongInput(...)`.
bool wrongInput(benchmark::State& state, const std::string& what);

// Whether a benchmark's error says its input was wrong.
bool isWrongInput(const std::string& error);

// Copies the project's pictures (assets/Kastrel) over the stand-ins of writeInstallation below
// `base`, and checks that every picture of the installation now has the bytes of the project's
// own, and that the large background is the 1280 x 765 picture. Empty when it holds, else what
// is wrong.
std::string installProjectPictures(const std::string& base);

// The width and height of a BMP file from its header; {0, 0} when it is no BMP.
struct PictureSize {
    int width = 0, height = 0;
};
PictureSize bmpSize(const std::filesystem::path& file);

// The project's large background, the picture the one-picture reference windows show.
inline constexpr const char* kProjectBackground =
    VER2_SOURCE_DIR "/assets/Kastrel/KastrelVer2_1280.bmp";
inline constexpr PictureSize kBackgroundSize{1280, 765};

}  // namespace ver2::bench
