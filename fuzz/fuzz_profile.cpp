// SPDX-License-Identifier: Apache-2.0
// The profile reader on arbitrary file bytes. Input: a section line, a key line, then the file.
//
// Checks beyond "no crash": the answer agrees with a plain line-by-line scan of the same rules,
// the integer and text calls agree on whether the entry exists, a cut value never exceeds the
// buffer, and a reader with a warm cache answers what a fresh one does.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/common/Ascii.h"
#include "platform/linux/LinuxServices.h"

namespace {

using namespace ver2;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view toNul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

// The entry as the rules define it, scanning the lines in order; nullopt when not found.
std::optional<std::string> reference(std::string_view text, std::string_view section,
                                     std::string_view key) {
    bool inSection = false, sectionSeen = false;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line = trim(line);  // a NUL is found on the whole line, and ends a name or value
        if (line.empty() || line[0] == ';') continue;
        const std::size_t close = line.rfind(']');
        if (line[0] == '[' && close != std::string_view::npos) {
            if (inSection) return std::nullopt;  // the first section of that name only
            const bool match = ascii::equalNoCase(toNul(trim(line.substr(1, close - 1))), section);
            inSection = match && !sectionSeen;
            sectionSeen = sectionSeen || match;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos) continue;
        if (!ascii::equalNoCase(toNul(trim(line.substr(0, eq))), key)) continue;
        std::string_view v = toNul(trim(line.substr(eq + 1)));
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        if (v.empty()) return std::nullopt;
        return std::string(v);
    }
    return std::nullopt;
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_profile: %s\n", what);
    std::abort();
}

struct Setup {
    std::string dir, file;
    CodePage cp{"WINDOWS-1252"};
    ProfileReader warm{cp};
    Setup() {
        char pattern[] = "/tmp/ver2-fuzz-profile-XXXXXX";
        if (!mkdtemp(pattern)) fail("no temporary directory");
        dir = pattern;
        file = dir + "/v.ini";
    }
};

void writeFile(const std::string& path, const uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot write the input file");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) fail("cannot write the input file");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Setup s;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t a = in.find('\n');
    if (a == std::string_view::npos) return 0;
    const std::size_t b = in.find('\n', a + 1);
    if (b == std::string_view::npos) return 0;
    // Names are the panel's texts; only ASCII ones map one to one onto the file's bytes.
    const std::string section(in.substr(0, a)), key(in.substr(a + 1, b - a - 1));
    if (!ascii::isPure(section) || !ascii::isPure(key)) return 0;
    const std::string_view bytes = in.substr(b + 1);
    writeFile(s.file, data + b + 1, bytes.size());

    ProfileReader fresh(s.cp);
    const std::string whole = fresh.getString(section, key, "x", 1 << 30, s.file);
    const std::string cut = fresh.getString(section, key, "x", 255, s.file);
    const int32_t intA = fresh.getInt(section, key, -1, s.file);
    const int32_t intB = fresh.getInt(section, key, 7, s.file);
    if (!validUtf8(whole) || !validUtf8(cut)) fail("text is not UTF-8");
    const bool foundByInt = intA != -1 || intB != 7;
    if (foundByInt != !whole.empty()) fail("integer and text calls disagree on existence");

    // The reference, for files in the code page (no byte-order mark of UTF-8 or UTF-16).
    if (bytes.substr(0, 3) != "\xEF\xBB\xBF" && bytes.substr(0, 2) != "\xFF\xFE" &&
        bytes.substr(0, 2) != "\xFE\xFF") {
        const std::optional<std::string> want = reference(bytes, trim(section), trim(key));
        if (!want != whole.empty()) fail("existence differs from the reference");
        if (want) {
            if (whole != s.cp.toUtf8(*want)) fail("value differs from the reference");
            if (cut != s.cp.toUtf8(want->substr(0, 254))) fail("cut value differs");
        }
    } else if (cut.size() > whole.size() || whole.compare(0, cut.size(), cut) != 0) {
        fail("cut UTF-8 value is not a prefix of the whole value");
    }

    // A reader that has seen earlier inputs under the same path answers the same.
    if (s.warm.getString(section, key, "x", 1 << 30, s.file) != whole) fail("warm cache differs");
    if (s.warm.getInt(section, key, -1, s.file) != intA) fail("warm integer differs");
    return 0;
}
