// The profile calls through the system's profile functions: the rules of the file format
// (sections, keys, quotes, comments, byte-order marks) are the system's own.
#include <vector>

#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {

// A directory, a device or a file above the size cap is not handed to the profile functions:
// they would read all of it at every call.
bool WindowsProfile::readable(const std::string& file) const {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widen(file).c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
    const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return size <= sizeCap_;
}

int32_t WindowsProfile::getInt(const std::string& section, const std::string& key,
                               int32_t defaultValue, const std::string& file) {
    if (!readable(file)) return defaultValue;
    const UINT value = GetPrivateProfileIntW(widen(section).c_str(), widen(key).c_str(),
                                             defaultValue, widen(file).c_str());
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
    if (!readable(file))
        return narrow(wdefault.substr(0, static_cast<std::size_t>(bufferSize - 1)));
    std::vector<wchar_t> buffer(static_cast<std::size_t>(bufferSize), L'\0');
    const DWORD n = GetPrivateProfileStringW(
        widen(section).c_str(), widen(key).c_str(), wdefault.c_str(), buffer.data(),
        static_cast<DWORD>(buffer.size()), widen(file).c_str());
    return narrow(std::wstring_view(buffer.data(), n));
}

}  // namespace ver2
