// SPDX-License-Identifier: Apache-2.0
// The profile reader: the rules of the profile calls (platform/Profile.h) over a parse cache
// per file, validated by the file's change stamp.
#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/Utf16Units.h"
#include "platform/common/Ascii.h"
#include "platform/common/Utf16.h"
#include "platform/linux/FileVersion.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/PathMapper.h"
#include "platform/linux/PosixFile.h"
#include "platform/linux/VersionCache.h"

namespace ver2 {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A name or value up to its first NUL. A NUL byte (a NUL unit in UTF-16) is an ordinary
// character to the line's layout: the "=", the brackets and the blanks trimmed at the line's
// ends are found on the whole line, and what lies between is then taken up to the NUL. So
// "KEY\0=3" and "KEY\0x=3" are the key KEY, "[SECTION\0]" opens SECTION, and "1ab  \0 cd"
// reads "1ab  " with its blanks: the profile functions keep names and values as text that ends
// at a NUL, and this is how the Windows build reads such lines.
std::string_view toNul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

// One parsed file: the first section of each (lower-cased) name, and in it the first value of
// each (lower-cased) key, trimmed but still quoted.
struct ParsedFile {
    bool utf8 = false;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sections;
};

ParsedFile parse(std::string_view text) {
    ParsedFile file;
    const std::optional<std::string> utf16 = utf16ToUtf8(text);
    if (utf16) {
        file.utf8 = true;
        text = *utf16;
    } else if (text.substr(0, kBom.size()) == kBom) {
        file.utf8 = true;
        text.remove_prefix(kBom.size());
    }
    // Entries before the first section, and in a repeated section, are never looked up.
    std::unordered_map<std::string, std::string>* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        std::string_view line = text.substr(0, end);
        const std::size_t next = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        text.remove_prefix(std::min(next, text.size()));

        line = trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                auto [it, isNew] = file.sections.try_emplace(
                    ascii::lowered(toNul(trim(line.substr(1, close - 1)))));
                current = isNew ? &it->second : nullptr;
                continue;
            }
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || current == nullptr) continue;
        current->try_emplace(ascii::lowered(toNul(trim(line.substr(0, eq)))),
                             toNul(trim(line.substr(eq + 1))));
    }
    return file;
}

// The value without one pair of matching quotes around it.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The whole number in a value as the Windows profile call reads it: the value as a string
// of at most 29 characters (the call's own buffer holds 30), then the system's conversion at
// base 0: every character up to the blank skipped, a sign, "0x", "0o" or "0b" (lower case
// only) for base 16, 8 or 2, else decimal digits, up to the first other character; no digits
// give 0. Wraps modulo 2^32.
int32_t parseInt(std::string_view s) {
    s = s.substr(0, 29);
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    uint32_t base = 10;
    if (i + 1 < s.size() && s[i] == '0') {
        const char p = s[i + 1];
        base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
        if (base != 10) i += 2;
    }
    auto digit = [](char c) -> uint32_t {
        return c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
               : c >= 'a' && c <= 'z' ? static_cast<uint32_t>(c - 'a' + 10)
               : c >= 'A' && c <= 'Z' ? static_cast<uint32_t>(c - 'A' + 10)
                                      : 99;
    };
    uint32_t value = 0;
    for (; i < s.size() && digit(s[i]) < base; ++i) value = value * base + digit(s[i]);
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The second byte a lead byte allows: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool allowedSecond(unsigned char lead, unsigned char c) {
    if (lead == 0xE0) return c >= 0xA0 && c <= 0xBF;
    if (lead == 0xED) return c >= 0x80 && c <= 0x9F;
    if (lead == 0xF0) return c >= 0x90 && c <= 0xBF;
    if (lead == 0xF4) return c >= 0x80 && c <= 0x8F;
    return c >= 0x80 && c <= 0xBF;
}

// A file marked UTF-8 may still hold bytes that are no UTF-8: each broken sequence (its
// longest start that could still have become a character, or one stray byte) becomes one
// U+FFFD, as the system's UTF-8 conversion gives it, so no invalid text reaches a caption or
// a JSON line.
std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = utf8SequenceLength(c);
        std::size_t good = n == 0 ? 0 : 1;
        while (good > 0 && good < n && i + good < s.size()) {
            const auto next = static_cast<unsigned char>(s[i + good]);
            if (good == 1 ? !allowedSecond(c, next) : (next & 0xC0) != 0x80) break;
            ++good;
        }
        if (n != 0 && good == n) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += std::max<std::size_t>(good, 1);
        }
    }
    return out;
}

}  // namespace

struct ProfileReader::Impl {
    const CodePage& cp;
    std::size_t sizeCap;
    FileSource& source;
    VersionCache<ParsedFile> versions{};

    // The file's version for this lookup (see VersionCache); null when it is missing, not a
    // regular file, over the size cap or unreadable.
    std::shared_ptr<const ParsedFile> load(const std::string& file) {
        return versions.lookup(file, [&](const std::string& path) { return current(path); });
    }

    // The file as it is now, parsed. One stat when the cached parse is still the file's; a
    // racily clean stamp is not trusted, the content is compared instead.
    std::shared_ptr<const ParsedFile> current(const std::string& file) {
        const int64_t now = source.nowNs();  // before the stat: see racilyClean
        std::string nativePath;
        struct stat st;
        if (source.stat(file, nativePath, st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::size_t>(st.st_size) > sizeCap) {
            versions.forget(nativePath);
            return nullptr;
        }
        if (auto hit = versions.trusted(nativePath, stampOf(st))) return hit;
        bool replacedEachTime = false;
        std::optional<std::string> bytes =
            readVersion(source, file, nativePath, st, sizeCap, &replacedEachTime);
        if (!bytes && replacedEachTime) return versions.lastComplete(nativePath);
        if (!bytes) {
            versions.forget(nativePath);
            return nullptr;
        }
        const FileStamp stamp = stampOf(st);
        return versions.store(nativePath, stamp, *bytes,
                              racilyClean(stamp, now, source.granularityNs(stamp)),
                              [&] { return std::make_shared<const ParsedFile>(parse(*bytes)); });
    }

    // The raw value (in the file's encoding, quotes removed), or nullopt when it is not found or
    // empty. `utf8` tells the file's encoding.
    std::optional<std::string> lookup(const std::string& section, const std::string& key,
                                      const std::string& file, bool& utf8) {
        const std::shared_ptr<const ParsedFile> parsed = load(file);
        if (!parsed) return std::nullopt;
        utf8 = parsed->utf8;
        auto name = [&](const std::string& s) {
            return ascii::lowered(trim(utf8 ? s : cp.fromUtf8(s)));
        };
        const auto sec = parsed->sections.find(name(section));
        if (sec == parsed->sections.end()) return std::nullopt;
        const auto entry = sec->second.find(name(key));
        if (entry == sec->second.end()) return std::nullopt;
        const std::string_view value = unquote(entry->second);
        if (value.empty()) return std::nullopt;
        return std::string(value);
    }
};

ProfileReader::ProfileReader(const CodePage& cp, std::size_t sizeCap)
    : ProfileReader(cp, FileSource::system(), sizeCap) {}

ProfileReader::ProfileReader(const CodePage& cp, FileSource& source, std::size_t sizeCap)
    : impl_(std::make_unique<Impl>(Impl{cp, sizeCap, source})) {}

ProfileReader::~ProfileReader() = default;

void ProfileReader::beginReadBlock() noexcept {
    impl_->versions.beginBlock();
}
void ProfileReader::endReadBlock() noexcept {
    impl_->versions.endBlock();
}

int32_t ProfileReader::getInt(const std::string& section, const std::string& key,
                              int32_t defaultValue, const std::string& file) {
    bool utf8 = false;
    const std::optional<std::string> value = impl_->lookup(section, key, file, utf8);
    return value ? parseInt(*value) : defaultValue;
}

// The default is never returned: a missing or empty entry reads as empty, as the panel expects.
std::string ProfileReader::getString(const std::string& section, const std::string& key,
                                     const std::string& /*defaultValue*/, int bufferSize,
                                     const std::string& file) {
    bool utf8 = false;
    std::optional<std::string> value = impl_->lookup(section, key, file, utf8);
    if (!value || bufferSize <= 1) return {};
    const auto limit = static_cast<std::size_t>(bufferSize - 1);
    // The profile functions count the buffer of a Unicode file in characters (UTF-16 units).
    if (utf8) return std::string(cutToUtf16Units(validUtf8(*value), limit));
    value->resize(std::min(value->size(), limit));
    if (ascii::isPure(*value)) return std::move(*value);  // nothing to convert
    return impl_->cp.toUtf8(*value);
}

}  // namespace ver2
