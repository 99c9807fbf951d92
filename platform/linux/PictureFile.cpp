// SPDX-License-Identifier: Apache-2.0
// Reading a picture file on Linux for the shared decoder (platform/common/PictureDecoder.h):
// the panel's path mapped to the native one, the file opened without blocking and read whole.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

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
// picture worth reading. The buffer is not cleared first: every byte handed on was read.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

std::optional<FileBytes> readAll(int fd, off_t size) {
    const std::size_t cap = maxPictureFileBytes();
    std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(size), cap) + 1;
    FileBytes bytes{std::unique_ptr<char[]>(new char[room]), 0};
    for (;;) {
        if (bytes.size == room) {
            if (bytes.size > cap) return std::nullopt;
            room = std::min(room * 2, cap + 1);
            std::unique_ptr<char[]> bigger(new char[room]);
            std::copy_n(bytes.data.get(), bytes.size, bigger.get());
            bytes.data = std::move(bigger);
        }
        const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, room - bytes.size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raisePathFileAccess();
        if (n == 0) break;
        bytes.size += static_cast<std::size_t>(n);
    }
    if (bytes.size > cap) return std::nullopt;
    return bytes;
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
    const std::optional<FileBytes> bytes = readAll(fd.get(), st.st_size);
    if (!bytes) invalid();
    return decodePicture(bytes->view());
}

}  // namespace ver2
