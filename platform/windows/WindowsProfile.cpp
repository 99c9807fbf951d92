// SPDX-License-Identifier: Apache-2.0
// The profile calls through the system's profile functions: the rules of the file format
// (sections, keys, quotes, comments, byte-order marks) are the system's own.
#include <utility>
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

// The whole file through a handle that shares with any writer, never beyond the cap. The
// handle is opened with the right to set the attributes where the system grants it, and then
// kept in `kept` (the caller closes it); else it is opened for reading only, as before.
bool readWhole(const std::wstring& path, std::size_t cap, std::string& bytes, HANDLE& kept) {
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, share, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool keep = h != INVALID_HANDLE_VALUE;
    if (!keep)
        h = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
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
    if (ok && keep)
        kept = h;
    else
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
    for (const auto& [name, file] : files_) {
        if (!file.copy.empty()) DeleteFileW(file.copy.c_str());
        if (file.handle) CloseHandle(file.handle);
    }
    files_.clear();
}

bool WindowsProfile::setReadAttributesNormal(const std::string& file) noexcept {
    const auto it = depth_ > 0 ? files_.find(file) : files_.end();
    if (it == files_.end() || !it->second.handle) return false;
    FILE_BASIC_INFO info{};  // times of zero: left as they are
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    const bool ok =
        SetFileInformationByHandle(it->second.handle, FileBasicInfo, &info, sizeof info);
    CloseHandle(std::exchange(it->second.handle, nullptr));
    return ok;
}

// The file as its first lookup of the block finds it, read once.
WindowsProfile::BlockFile& WindowsProfile::blockFile(const std::string& file) {
    auto [it, fresh] = files_.try_emplace(file);
    BlockFile& f = it->second;
    if (fresh) {
        const std::wstring path = widen(file);
        f.read = readable(path) && readWhole(path, sizeCap_, f.bytes, f.handle);
        if (f.read) f.plain = PlainProfile::parse(f.bytes);
    }
    return f;
}

// The block's bytes in a private temporary copy, made at the first lookup the system answers;
// empty when it cannot be made.
const std::wstring& WindowsProfile::copyOf(BlockFile& f) const {
    if (f.copyTried || !f.read) return f.copy;
    f.copyTried = true;
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, dir) || !GetTempFileNameW(dir, L"v2p", 0, name)) return f.copy;
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return f.copy;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(h, f.bytes.data(), static_cast<DWORD>(f.bytes.size()), &written, nullptr) &&
        written == f.bytes.size();
    CloseHandle(h);
    if (ok)
        f.copy = name;
    else
        DeleteFileW(name);
    return f.copy;
}

std::wstring WindowsProfile::systemPath(const std::string& file) {
    if (depth_ == 0) return widen(file);
    return copyOf(blockFile(file));
}

// The section's lines in the block's copy, one GetPrivateProfileSectionW at its first lookup;
// the buffer grows until the section fits (the call says it did not by filling all but two
// units). nullptr where they cannot answer.
const ProfileSection* WindowsProfile::systemSection(BlockFile& f, const std::wstring& section) {
    if (!ProfileSection::plainName(section)) return nullptr;
    std::string id;
    for (const wchar_t c : section)
        id.push_back(static_cast<char>(c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c));
    if (auto it = f.sections.find(id); it != f.sections.end()) return &it->second;
    const std::wstring& copy = copyOf(f);
    if (copy.empty()) return nullptr;
    std::wstring lines(std::size_t{1} << 16, L'\0');
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileSectionW(section.c_str(), lines.data(),
                                      static_cast<DWORD>(lines.size()), copy.c_str());
        if (n + 2 < lines.size() || lines.size() > sizeCap_) break;
        lines.assign(lines.size() * 2, L'\0');
    }
    if (n + 2 >= lines.size()) return nullptr;  // beyond the cap: the system answers
    return &f.sections
                .try_emplace(std::move(id),
                             ProfileSection::fromSystemLines(std::wstring_view(lines.data(), n)))
                .first->second;
}

// Inside a read block: the answer of the file's own text where it is plain, else of the
// system's lines of its section; AskSystem leaves the lookup to the system's call.
ProfileSection::Answer WindowsProfile::lookup(const std::string& file, const std::string& section,
                                              const std::string& key) {
    if (depth_ == 0) return {ProfileSection::Found::AskSystem, {}};
    BlockFile& f = blockFile(file);
    if (!f.read) return {ProfileSection::Found::AskSystem, {}};
    const std::wstring wsection = widen(section), wkey = widen(key);
    if (f.plain) {
        const ProfileSection::Answer a = f.plain->find(wsection, wkey);
        if (a.found != ProfileSection::Found::AskSystem) return a;
    }
    const ProfileSection* lines = systemSection(f, wsection);
    if (!lines || !ProfileSection::plainName(wkey)) return {ProfileSection::Found::AskSystem, {}};
    return lines->find(wkey);
}

int32_t WindowsProfile::getInt(const std::string& section, const std::string& key,
                               int32_t defaultValue, const std::string& file) {
    // Decimal digits without a leading zero, short of any overflow: the number they spell.
    // Prefixes, signs, long numbers and the like are the system's to read.
    const ProfileSection::Answer a = lookup(file, section, key);
    if (a.found == ProfileSection::Found::Missing) return defaultValue;
    if (a.found == ProfileSection::Found::Value && a.value.size() <= 9 &&
        (a.value.size() == 1 || a.value.front() != L'0')) {
        int32_t number = 0;
        bool digits = true;
        for (const wchar_t c : a.value) {
            digits = digits && c >= L'0' && c <= L'9';
            number = number * 10 + (c - L'0');
        }
        if (digits) return number;
    }
    const std::wstring path = systemPath(file);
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
    const std::size_t room = static_cast<std::size_t>(bufferSize - 1);
    std::vector<wchar_t> buffer;
    std::wstring_view value;
    const ProfileSection::Answer a = lookup(file, section, key);
    if (a.found == ProfileSection::Found::Value) {
        value = a.value.substr(0, room);  // cut as the system cuts
    } else if (a.found == ProfileSection::Found::Missing && wdefault.empty()) {
        return {};
    } else {
        // What the system answers for a file it cannot read.
        const std::wstring path = systemPath(file);
        if (!readable(path)) return narrow(std::wstring_view(wdefault).substr(0, room));
        buffer.assign(room + 1, L'\0');
        const DWORD n = GetPrivateProfileStringW(widen(section).c_str(), widen(key).c_str(),
                                                 wdefault.c_str(), buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), path.c_str());
        value = std::wstring_view(buffer.data(), n);
    }
    // The system cuts a long value after bufferSize - 1 units, which can split a character
    // beyond U+FFFF; the cut ends on a whole character instead, as on Linux.
    if (value.size() == room && !value.empty() && IS_HIGH_SURROGATE(value.back()))
        value.remove_suffix(1);
    return narrow(value);
}

}  // namespace ver2
