#pragma once
// Conversion between the panel's UTF-8 text and the system's single-byte code page (setting
// VER2_CODEPAGE, default WINDOWS-1252), through iconv. Bytes that cannot be converted become
// "?" rather than failing.
#include <string>
#include <string_view>

namespace ver2 {

class CodePage {
public:
    explicit CodePage(std::string name);
    CodePage();  // from VER2_CODEPAGE
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    std::string toUtf8(std::string_view bytes) const;
    std::string fromUtf8(std::string_view text) const;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    void* toUtf8_;    // iconv_t
    void* fromUtf8_;  // iconv_t
};

}  // namespace ver2
