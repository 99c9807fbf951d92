// SPDX-License-Identifier: Apache-2.0
// The profile calls through the system's profile functions: the rules of the file format
// (sections, keys, quotes, comments, byte-order marks) are the system's own.
#include <vector>

#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {

// A directory, a device or a file above the size cap is not handed to the profile functions:
// they would read all of it at every call.
bool WindowsProfile::readable(const std::wstring& path) const {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
    const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return size <= sizeCap_;
}

WindowsProfile::~WindowsProfile() {
    dropCopies();
}

namespace {

// The whole file through a handle that shares with any writer, never beyond the cap.
bool readWhole(const std::wstring& path, std::size_t cap, std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size) &&
              static_cast<uint64_t>(size.QuadPart) <= cap;
    if (ok) {
        bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
        std::size_t used = 0;
        DWORD got = 0;
        while (ok && used < bytes.size() &&
               (ok = ReadFile(h, bytes.data() + used, static_cast<DWORD>(bytes.size() - used), &got,
                              nullptr)) &&
               got > 0)
            used += got;
        bytes.resize(used);
    }
    CloseHandle(h);
    return ok;
}

}  // namespace

void WindowsProfile::beginReadBlock() noexcept {
    ++depth_;
}

void WindowsProfile::endReadBlock() noexcept {
    if (depth_ > 0 && --depth_ == 0) dropCopies();
}

void WindowsProfile::dropCopies() noexcept {
    for (const auto& [file, copy] : copies_)
        if (!copy.empty()) DeleteFileW(copy.c_str());
    copies_.clear();
}

// The file as it is now, in a private temporary copy; empty when it cannot be read.
std::wstring WindowsProfile::copyOf(const std::string& file) const {
    std::string bytes;
    if (!readable(widen(file)) || !readWhole(widen(file), sizeCap_, bytes)) return {};
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, dir) || !GetTempFileNameW(dir, L"v2p", 0, name)) return {};
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return {};
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(h);
    if (ok) return name;
    DeleteFileW(name);
    return {};
}

std::wstring WindowsProfile::target(const std::string& file) {
    if (depth_ == 0) return widen(file);
    auto it = copies_.find(file);
    if (it == copies_.end()) it = copies_.emplace(file, copyOf(file)).first;
    return it->second;
}

int32_t WindowsProfile::getInt(const std::string& section, const std::string& key,
                               int32_t defaultValue, const std::string& file) {
    const std::wstring path = target(file);
    if (!readable(path)) return defaultValue;
    const UINT value = GetPrivateProfileIntW(widen(section).c_str(), widen(key).c_str(),
                                             defaultValue, path.c_str());
    return static_cast<int32_t>(value);
}

// The buffer holds bufferSize characters with the terminator, as the caller asked. The
// default loses its trailing blanks, as the profile functions document; it is stripped here
// (Wine keeps the first blank of an all-blank default).
std::string WindowsProfile::getString(const std::string& section, const std::string& key,
                                      const std::string& defaultValue, int bufferSize,
                                      const std::string& file) {
    if (bufferSize <= 1) return {};
    std::wstring wdefault = widen(defaultValue);
    while (!wdefault.empty() && wdefault.back() == L' ') wdefault.pop_back();
    // What the system answers for a file it cannot read.
    const std::wstring path = target(file);
    if (!readable(path))
        return narrow(wdefault.substr(0, static_cast<std::size_t>(bufferSize - 1)));
    std::vector<wchar_t> buffer(static_cast<std::size_t>(bufferSize), L'\0');
    const DWORD n =
        GetPrivateProfileStringW(widen(section).c_str(), widen(key).c_str(), wdefault.c_str(),
                                 buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    // The system cuts a long value after bufferSize - 1 units, which can split a character
    // beyond U+FFFF; the cut ends on a whole character instead, as on Linux.
    std::wstring_view value(buffer.data(), n);
    if (n + 1 == buffer.size() && !value.empty() && IS_HIGH_SURROGATE(value.back()))
        value.remove_suffix(1);
    return narrow(value);
}

}  // namespace ver2
