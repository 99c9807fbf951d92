// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <string>

#include "platform/Failure.h"
#include "platform/common/PictureDecoder.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {

namespace {

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

}  // namespace

// The file is opened for reading with every sharing mode the writer may hold, checked to be a
// disk file, and read only as far as the decoder can use it (platform/common/PictureDecoder.h).
DecodedPicture decodePictureFile(const std::string& path) {
    Handle f{CreateFileW(widen(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (f.h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) raiseFileNotFound();
        raisePathFileAccess();
    }
    LARGE_INTEGER size;
    if (GetFileType(f.h) != FILE_TYPE_DISK || !GetFileSizeEx(f.h, &size)) raisePathFileAccess();
    return decodePictureFrom(
        static_cast<uint64_t>(size.QuadPart), [&](char* buf, std::size_t n) -> std::size_t {
            DWORD got = 0;
            const auto want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
            if (!ReadFile(f.h, buf, want, &got, nullptr)) raisePathFileAccess();
            return got;
        });
}

Picture WindowsPictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<PictureData>(path);
    decodePictureFile(path);
    return std::make_shared<PictureData>(path);
}

}  // namespace ver2
