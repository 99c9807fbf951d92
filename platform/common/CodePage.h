// SPDX-License-Identifier: Apache-2.0
#pragma once
// Conversion between the panel's UTF-8 text and the single-byte code page of file contents
// (setting VER2_CODEPAGE, default WINDOWS-1252). One class for every system: Linux implements
// it through iconv (platform/linux/IconvCodePage.cpp), Windows through its own conversion
// tables (platform/windows/WindowsCodePage.cpp). Windows-1252 is taken as
// Windows maps it: its five undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for U+0081,
// U+008D, U+008F, U+0090 and U+009D and back, so every byte survives a round trip. Characters
// that cannot be converted become "?" rather than failing. Pure ASCII passes unconverted.
// Paths and environment values are not converted: they are the system's own text (UTF-8).
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ver2 {

// The five bytes Windows-1252 leaves undefined. Windows maps each to the C1 control of the same
// number and back (0x81 is U+0081), so every byte of a single-byte file survives a round trip.
inline constexpr unsigned char kWindows1252Gaps[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

constexpr bool isWindows1252Gap(unsigned char c) {
    for (const unsigned char gap : kWindows1252Gaps)
        if (c == gap) return true;
    return false;
}

class CodePage {
  public:
    explicit CodePage(std::string name);  // an unknown name falls back to WINDOWS-1252
    CodePage();                           // from VER2_CODEPAGE
    // Whether the system knows the code page of that name (a caller that wants to refuse a bad
    // setting instead of falling back asks first).
    static bool isKnown(const std::string& name);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    std::string toUtf8(std::string_view bytes) const;
    std::string fromUtf8(std::string_view text) const;
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    void* toUtf8_;              // iconv_t, or the Windows code page number
    void* fromUtf8_;            // iconv_t, or the Windows code page number
    mutable std::mutex mutex_;  // the conversion state of iconv is not shared safely
};

// A code page handed in by the owner of the services, or one of its own from VER2_CODEPAGE,
// for services that can also be made on their own.
class CodePageRef {
  public:
    CodePageRef() : own_(std::make_shared<CodePage>()), cp_(own_.get()) {}
    CodePageRef(const CodePage& cp) : cp_(&cp) {}  // implicit by intent
    const CodePage& operator*() const { return *cp_; }
    const CodePage* operator->() const { return cp_; }

  private:
    std::shared_ptr<const CodePage> own_;
    const CodePage* cp_;
};

}  // namespace ver2
