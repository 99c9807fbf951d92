// SPDX-License-Identifier: Apache-2.0
// Reading a picture file on Linux for the shared decoder (platform/common/PictureDecoder.h):
// the panel's path mapped to the native one, the file opened without blocking and read as far
// as the decoder can use it.
#include <unistd.h>

#include <cerrno>

#include "platform/Failure.h"
#include "platform/common/PictureDecoder.h"
#include "platform/linux/PathMapper.h"
#include "platform/linux/PosixFile.h"

namespace ver2 {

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
    return decodePictureFrom(static_cast<uint64_t>(st.st_size),
                             [&](char* buf, std::size_t n) -> std::size_t {
                                 for (;;) {
                                     const ssize_t got = ::read(fd.get(), buf, n);
                                     if (got >= 0) return static_cast<std::size_t>(got);
                                     if (errno != EINTR) raisePathFileAccess();
                                 }
                             });
}

}  // namespace ver2
