// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <vector>

#include "platform/Failure.h"
#include "platform/common/LineReader.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {

namespace {

[[noreturn]] void raiseLastError() {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME)
        raiseFileNotFound();
    raisePathFileAccess();
}

// The lines of an open file handle; closes it when done.
class HandleLineReader : public LineReader {
  public:
    HandleLineReader(HANDLE h, CodePageRef cp, uint64_t size)
        : LineReader(std::move(cp), static_cast<std::size_t>(size)), h_(h) {}
    ~HandleLineReader() override { CloseHandle(h_); }
    HandleLineReader(const HandleLineReader&) = delete;
    HandleLineReader& operator=(const HandleLineReader&) = delete;

  protected:
    std::size_t readSome(char* buf, std::size_t n) override {
        DWORD got = 0;
        if (!ReadFile(h_, buf, static_cast<DWORD>(n), &got, nullptr)) raisePathFileAccess();
        return got;
    }

  private:
    HANDLE h_;
};

constexpr DWORD kPanelFlags = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                              FILE_ATTRIBUTE_ARCHIVE;
static_assert(FILE_ATTRIBUTE_READONLY == attr::ReadOnly && FILE_ATTRIBUTE_HIDDEN == attr::Hidden &&
              FILE_ATTRIBUTE_SYSTEM == attr::System &&
              FILE_ATTRIBUTE_DIRECTORY == attr::Directory &&
              FILE_ATTRIBUTE_ARCHIVE == attr::Archive);

}  // namespace

// The file's own attributes: the system sets the archive bit at every write.
int16_t WindowsFiles::getAttributes(const std::string& path) {
    const DWORD a = GetFileAttributesW(widen(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) raiseLastError();
    return static_cast<int16_t>(a & kPanelFlags);
}

// Clears every attribute on the file itself; a file that is gone fails here. Inside the
// profile's read block of the same file, the reset goes through the handle of the block's
// read: the same change of the same file without opening it again (a round trip to the file
// system less, under Wine one to its server), and the handle is let go at once.
void WindowsFiles::setAttributesNormal(const std::string& path) {
    if (profile_ && profile_->setReadAttributesNormal(path)) return;
    if (!SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_NORMAL)) raiseLastError();
}

bool WindowsFiles::isPlainFile(const std::string& path) {
    const DWORD a = GetFileAttributesW(widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES &&
           !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DEVICE));
}

// Opened with every sharing mode, so a writer that holds the file open is not disturbed; a
// file that another process holds exclusively fails at once with the access error.
std::unique_ptr<TextReader> WindowsFiles::openText(const std::string& path) {
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) raiseLastError();
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        raisePathFileAccess();
    }
    return std::make_unique<HandleLineReader>(h, cp_, static_cast<uint64_t>(size.QuadPart));
}

}  // namespace ver2
