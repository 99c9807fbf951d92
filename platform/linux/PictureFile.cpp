// SPDX-License-Identifier: Apache-2.0
// Reading a picture file on Linux for the shared decoder (platform/common/PictureDecoder.h):
// the panel's path mapped to the native one, the file opened without blocking and read whole.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/Failure.h"
#include "platform/common/PictureDecoder.h"
#include "platform/linux/PathMapper.h"
#include "platform/linux/PosixFile.h"

namespace ver2 {

namespace {

[[noreturn]] void invalid() {
    raise(err::InvalidPicture, "Invalid picture", "Ver2");
}

// The whole file through a non-blocking descriptor, or nothing when it is larger than any
// picture worth reading.
std::optional<std::string> readAll(int fd, off_t size) {
    const std::size_t cap = maxPictureFileBytes();
    std::string data;
    data.resize(std::min<std::size_t>(static_cast<std::size_t>(size), cap) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            if (used > cap) return std::nullopt;
            data.resize(std::min(data.size() * 2, cap + 1));
        }
        const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raisePathFileAccess();
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > cap) return std::nullopt;
    data.resize(used);
    return data;
}

}  // namespace

DecodedPicture decodePictureFile(const std::string& path) {
    UniqueFd fd;
    struct stat st;
    switch (openRegular(toNativePath(path), fd, st)) {
        case OpenResult::Opened:
            break;
        case OpenResult::Missing:
            raiseFileNotFound();
        default:
            raisePathFileAccess();
    }
    // A file larger than any picture worth reading is refused without reading it.
    if (static_cast<uint64_t>(st.st_size) > maxPictureFileBytes()) invalid();
    const std::optional<std::string> bytes = readAll(fd.get(), st.st_size);
    if (!bytes) invalid();
    return decodePicture(*bytes);
}

}  // namespace ver2
