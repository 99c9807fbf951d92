// SPDX-License-Identifier: Apache-2.0
#include <iconv.h>

#include <cerrno>
#include <cstdlib>

#include "platform/common/Ascii.h"
#include "platform/common/CodePage.h"

namespace ver2 {

namespace {

constexpr const char* kDefault = "WINDOWS-1252";
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// Length of the (possibly broken) UTF-8 sequence at the start of s, at least 1: the lead byte
// and the continuation bytes that follow it, up to what the lead byte announces.
std::size_t sequenceLength(const char* s, std::size_t left) {
    const auto lead = static_cast<unsigned char>(*s);
    const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < want && n < left && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return n;
}

bool isWindows1252(const std::string& name) {
    const std::string n = ascii::lowered(name);
    return n == "windows-1252" || n == "cp1252" || n == "ms-ansi" || n == "windows1252";
}

// Converts all of `in`; a character that cannot be converted becomes "?" and is skipped. iconv
// does not know the five gap bytes of Windows-1252 (kWindows1252Gaps): when `gaps` is set they
// are passed through here, around it, in either direction.
std::string convert(void* handle, std::string_view in, bool inputIsUtf8, bool gaps) {
    auto cd = static_cast<iconv_t>(handle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size(), used = 0;
    while (left > 0) {
        char* dst = out.data() + used;
        std::size_t room = out.size() - used;
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        used = static_cast<std::size_t>(dst - out.data());
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (used + 2 > out.size()) out.resize(out.size() * 2);
        const auto first = static_cast<unsigned char>(src[0]);
        if (gaps && !inputIsUtf8 && isWindows1252Gap(first)) {
            out[used++] = '\xC2';  // U+0080..U+00BF in UTF-8: C2 and the byte itself
            out[used++] = src[0];
            ++src, --left;
            continue;
        }
        if (gaps && inputIsUtf8 && left >= 2 && first == 0xC2 &&
            isWindows1252Gap(static_cast<unsigned char>(src[1]))) {
            out[used++] = src[1];
            src += 2, left -= 2;
            continue;
        }
        out[used++] = '?';
        const std::size_t skip = inputIsUtf8 ? sequenceLength(src, left) : 1;
        src += skip;
        left -= skip;
    }
    out.resize(used);
    return out;
}

}  // namespace

CodePage::CodePage(std::string name) : name_(std::move(name)) {
    toUtf8_ = iconv_open("UTF-8", name_.c_str());
    fromUtf8_ = iconv_open(name_.c_str(), "UTF-8");
    if (toUtf8_ == kNone || fromUtf8_ == kNone) {
        if (toUtf8_ != kNone) iconv_close(static_cast<iconv_t>(toUtf8_));
        if (fromUtf8_ != kNone) iconv_close(static_cast<iconv_t>(fromUtf8_));
        name_ = kDefault;
        toUtf8_ = iconv_open("UTF-8", kDefault);
        fromUtf8_ = iconv_open(kDefault, "UTF-8");
    }
}

CodePage::CodePage()
    : CodePage([] {
          const char* env = std::getenv("VER2_CODEPAGE");
          return std::string(env && *env ? env : kDefault);
      }()) {}

bool CodePage::isKnown(const std::string& name) {
    const iconv_t to = iconv_open(name.c_str(), "UTF-8");
    const iconv_t from = iconv_open("UTF-8", name.c_str());
    if (to != kNone) iconv_close(to);
    if (from != kNone) iconv_close(from);
    return !name.empty() && to != kNone && from != kNone;
}

CodePage::~CodePage() {
    iconv_close(static_cast<iconv_t>(toUtf8_));
    iconv_close(static_cast<iconv_t>(fromUtf8_));
}

std::string CodePage::toUtf8(std::string_view bytes) const {
    if (ascii::isPure(bytes)) return std::string(bytes);
    std::lock_guard lock(mutex_);
    return convert(toUtf8_, bytes, false, isWindows1252(name_));
}

std::string CodePage::fromUtf8(std::string_view text) const {
    if (ascii::isPure(text)) return std::string(text);
    std::lock_guard lock(mutex_);
    return convert(fromUtf8_, text, true, isWindows1252(name_));
}

}  // namespace ver2
