// SPDX-License-Identifier: Apache-2.0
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
// disk file, refused above the decoder's cap without reading it, and decoded in full.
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
    if (static_cast<uint64_t>(size.QuadPart) > maxPictureFileBytes())
        raise(err::InvalidPicture, "Invalid picture", "Ver2");
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(f.h, bytes.data() + used, static_cast<DWORD>(bytes.size() - used), &got,
                      nullptr))
            raisePathFileAccess();
        if (got == 0) break;  // shorter than it was: decode what is there
        used += got;
    }
    bytes.resize(used);
    return decodePicture(bytes);
}

Picture WindowsPictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<PictureData>(path);
    decodePictureFile(path);
    return std::make_shared<PictureData>(path);
}

}  // namespace ver2
