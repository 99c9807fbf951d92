// SPDX-License-Identifier: Apache-2.0
#include "bench/Inputs.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace ver2::bench {

namespace fs = std::filesystem;

bool wrongInput(benchmark::State& state, const std::string& what) {
    state.SkipWithError((kWrongInput + what).c_str());
    return false;
}

bool isWrongInput(const std::string& error) {
    return error.rfind(kWrongInput, 0) == 0;
}

namespace {

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::string& b, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

}  // namespace

PictureSize bmpSize(const fs::path& file) {
    std::string head(26, '\0');
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size())) || head[0] != 'B' ||
        head[1] != 'M')
        return {};
    const auto height = static_cast<int32_t>(le32(head, 22));  // negative: rows top down
    return {static_cast<int>(le32(head, 18)), height < 0 ? -height : height};
}

std::string installProjectPictures(const std::string& base) {
    const fs::path from = VER2_SOURCE_DIR "/assets/Kastrel";
    const fs::path to = fs::path(base) / "Kastrel";
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy " + from.string() + ": " + ec.message();
    // Every picture the installation holds must be the project's: a stand-in left behind (a
    // name the project has no picture for, or a copy that did not happen) is a wrong input.
    int pictures = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(to, ec)) {
        const fs::path own = from / e.path().filename();
        if (!fs::is_regular_file(own))
            return e.path().filename().string() + " is a stand-in: the project has no such picture";
        if (fs::file_size(e.path()) != fs::file_size(own) || bytesOf(e.path()) != bytesOf(own))
            return e.path().string() + " is not the project's picture " + own.string();
        ++pictures;
    }
    if (ec || pictures == 0) return "no pictures in " + to.string();
    const PictureSize size = bmpSize(to / "KastrelVer2_1280.bmp");
    if (size.width != kBackgroundSize.width || size.height != kBackgroundSize.height)
        return "the installed background is " + std::to_string(size.width) + " x " +
               std::to_string(size.height) + ", not the 1280 x 765 picture";
    return "";
}

}  // namespace ver2::bench
