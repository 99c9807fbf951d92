#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "platform/Failure.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/PathMapper.h"
#include "platform/linux/PosixFile.h"

namespace ver2 {

namespace {

constexpr int64_t kMaxSide = 16384;

using Head = std::array<unsigned char, 64>;

int64_t le16(const Head& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}
int64_t le32s(const Head& b, std::size_t at) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
        static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}
bool sane(int64_t side) {
    return side >= 1 && side <= kMaxSide;
}

// "GIF87a" or "GIF89a" and a complete logical screen descriptor of a sane size.
bool isGif(const Head& b, std::size_t n) {
    const std::string_view sig(reinterpret_cast<const char*>(b.data()), 6);
    return n >= 13 && (sig == "GIF87a" || sig == "GIF89a") && sane(le16(b, 6)) && sane(le16(b, 8));
}

// "BM", then an info header of a known size with a sane width and height (negative height:
// rows stored top-down); the old 12-byte core header has 16-bit sides.
bool isBmp(const Head& b, std::size_t n) {
    if (n < 26 || b[0] != 'B' || b[1] != 'M') return false;
    const int64_t header = le32s(b, 14);
    if (header == 12) return sane(le16(b, 18)) && sane(le16(b, 20));
    const bool known = header == 40 || header == 52 || header == 56 || header == 64 ||
                       header == 108 || header == 124;
    return known && n >= 54 && sane(le32s(b, 18)) && sane(std::abs(le32s(b, 22)));
}

[[noreturn]] void raiseAccess() {
    raise(err::PathFileAccess, "Path/File access error", "Ver2");
}

}  // namespace

// Checks the content, never the name; the picture keeps the path exactly as given.
Picture FilePictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<PictureData>(path);
    UniqueFd fd;
    struct stat st;
    switch (openRegular(toNativePath(path, *cp_), fd, st)) {
        case OpenResult::Opened:
            break;
        case OpenResult::Missing:
            raise(err::FileNotFound, "File not found", "Ver2");
        default:
            raiseAccess();
    }
    Head head{};
    std::size_t n = 0;
    while (n < head.size()) {
        const ssize_t got = ::read(fd.get(), head.data() + n, head.size() - n);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) raiseAccess();
        if (got == 0) break;
        n += static_cast<std::size_t>(got);
    }
    if (!isGif(head, n) && !isBmp(head, n)) raise(err::InvalidPicture, "Invalid picture", "Ver2");
    return std::make_shared<PictureData>(path);
}

}  // namespace ver2
