// SPDX-License-Identifier: Apache-2.0
// The code page of file contents through the system's own conversion tables
// (MultiByteToWideChar / WideCharToMultiByte), which keep every byte of Windows-1252, its five
// undefined ones included. The same class as on Linux; the handle fields hold the code page
// number instead of iconv descriptors.
#include <cstdint>
#include <cstdlib>

#include "platform/common/Ascii.h"
#include "platform/common/CodePage.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"

namespace ver2 {

namespace {

constexpr const char* kDefault = "WINDOWS-1252";

// "WINDOWS-1252", "CP1252", "1252", "ISO-8859-15", "UTF-8" and the like; 0 when the name
// names no code page the system has.
UINT codePageNumber(const std::string& name) {
    const std::string n = ascii::lowered(name);
    auto numberAfter = [&](std::string_view prefix) -> UINT {
        if (n.compare(0, prefix.size(), prefix) != 0 || n.size() == prefix.size()) return 0;
        char* end = nullptr;
        const unsigned long v = std::strtoul(n.c_str() + prefix.size(), &end, 10);
        return *end == '\0' && v > 0 && v < 65536 ? static_cast<UINT>(v) : 0;
    };
    UINT cp = 0;
    if (n == "utf-8" || n == "utf8")
        cp = CP_UTF8;
    else if (n == "ms-ansi")
        cp = 1252;
    else if (UINT iso = numberAfter("iso-8859-"))
        cp = 28590 + iso;
    else if (UINT w = numberAfter("windows-"))
        cp = w;
    else if (UINT c = numberAfter("cp"))
        cp = c;
    else if (UINT d = numberAfter(""))
        cp = d;
    return cp && IsValidCodePage(cp) ? cp : 0;
}

UINT numberOf(void* handle) {
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace

CodePage::CodePage(std::string name) : name_(std::move(name)) {
    UINT cp = codePageNumber(name_);
    if (!cp) {
        name_ = kDefault;
        cp = 1252;
    }
    toUtf8_ = fromUtf8_ = reinterpret_cast<void*>(static_cast<uintptr_t>(cp));
}

CodePage::CodePage()
    : CodePage([] {
          const char* env = std::getenv("VER2_CODEPAGE");
          return std::string(env && *env ? env : kDefault);
      }()) {}

bool CodePage::isKnown(const std::string& name) {
    return codePageNumber(name) != 0;
}

CodePage::~CodePage() = default;

// A byte the code page does not define becomes "?" (the system's default character).
std::string CodePage::toUtf8(std::string_view bytes) const {
    if (ascii::isPure(bytes)) return std::string(bytes);
    const UINT cp = numberOf(toUtf8_);
    const int n =
        MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return narrow(wide);
}

std::string CodePage::fromUtf8(std::string_view text) const {
    if (ascii::isPure(text)) return std::string(text);
    const UINT cp = numberOf(fromUtf8_);
    const std::wstring wide = widen(text);
    if (cp == CP_UTF8) return narrow(wide);
    const int n = WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      "?", nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, "?",
                        nullptr);
    return out;
}

}  // namespace ver2
