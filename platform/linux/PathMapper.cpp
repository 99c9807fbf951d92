// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/PathMapper.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace ver2 {

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::string join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    return dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

// "X:rest" becomes the drive's directory followed by rest.
std::string mapDrive(const std::string& p) {
    const char letter = p.size() >= 2 && p[1] == ':' ? p[0] : 0;
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) return p;
    std::string var = "VER2_DRIVE_";
    var += static_cast<char>(letter & ~0x20);
    const char* root = std::getenv(var.c_str());
    std::string dir = root && *root ? root : "/";
    std::string_view rest = std::string_view(p).substr(2);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest.empty() ? dir : join(dir, rest);
}

// The next character of UTF-8 text; a byte that starts no character stands for itself (in a
// range no character uses), so such names still compare byte for byte.
char32_t nextChar(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k)
        ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (!ok) {
        ++i;
        return 0x110000 + c;
    }
    char32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) v = v << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return v;
}

// The small letter of a capital in the scripts installations use (Latin with its accented
// letters, Greek, Cyrillic), as the file system's case table pairs them; others as they are.
char32_t folded(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177) ||
        (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C || c == 0x38E || c == 0x38F) return c + 64 - (c == 0x38C ? 0 : 1);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// Equal without regard to letter case, also beyond ASCII ("ÄRGER" is "ärger").
bool equalFolded(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (folded(nextChar(a, i)) != folded(nextChar(b, j))) return false;
    return i == a.size() && j == b.size();
}

// The entry of `dir` whose name equals `name` without regard to case; the first in byte order
// when several do, so the choice does not depend on the directory's order.
std::optional<std::string> findNoCase(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view entry(e->d_name);
        if (equalFolded(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    ::closedir(d);
    return best;
}

// A component as Windows reads it: one period at its end is dropped, and the last component
// (of a path that does not end in a separator) loses every period and blank at its end.
std::string_view windowsName(std::string_view part, bool last) {
    if (last) {
        const std::size_t end = part.find_last_not_of(". ");
        return end == std::string_view::npos ? part : part.substr(0, end + 1);
    }
    if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.')
        part.remove_suffix(1);
    return part;
}

// Walks the path component by component, taking the exact spelling where it exists, else the
// component as Windows reads it (see windowsName) and a match without regard to case; from
// the first component that matches nothing the rest stays as spelled.
std::string matchCase(const std::string& p) {
    std::string out = p.front() == '/' ? "/" : "";
    std::string_view rest(p);
    bool found = true;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty()) continue;
        std::string next = join(out, part);
        if (found && part != "." && part != ".." && !exists(next)) {
            const std::string_view name = windowsName(part, rest.empty() && p.back() != '/');
            std::optional<std::string> match;
            if (name != part && exists(join(out, name))) match = std::string(name);
            if (!match) match = findNoCase(out, name);
            found = match.has_value();
            if (found) next = join(out, *match);
        }
        out = std::move(next);
    }
    if (p.back() == '/' && out.back() != '/') out += '/';
    return out;
}

// The path with "/" and the drive mapped, before any case matching.
std::string spelled(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return mapDrive(p);
}

std::string matched(std::string p) {
    if (p.empty() || exists(p)) return p;
    return matchCase(p);
}

}  // namespace

std::string toNativePath(const std::string& windowsPath) {
    return matched(spelled(windowsPath));
}

// A path whose stat succeeds as spelled also passes the existence test of matched(), so it is
// its own mapping; only a failing one goes through the case matching and is stat'ed again.
int statNativePath(const std::string& path, std::string& nativePath, struct stat& st) {
    nativePath = spelled(path);
    if (!nativePath.empty() && ::stat(nativePath.c_str(), &st) == 0) return 0;
    nativePath = matched(std::move(nativePath));
    return ::stat(nativePath.c_str(), &st);
}

}  // namespace ver2
