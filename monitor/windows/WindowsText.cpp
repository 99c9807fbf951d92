// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/WindowsText.h"

#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"

namespace ver2::monitor {

std::string systemError(const std::string& what, unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast; LocalFree
    // releases it below.
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string shown = text ? narrow(text) : "";
    if (text) LocalFree(text);
    // "Access is denied." plus its line break loses three characters, so the text fits inside a
    // longer line.
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' || shown.back() == '.'))
        shown.pop_back();
    // Also reached when no English system text was found: code 5 then reads "error 5".
    if (shown.empty()) shown = "error " + std::to_string(code);
    return what + ": " + shown;
}

std::string systemError(const std::string& what) {
    return systemError(what, GetLastError());
}

}  // namespace ver2::monitor
