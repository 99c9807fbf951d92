// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/PathMapper.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/common/Ascii.h"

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

// The entry of `dir` whose name equals `name` without regard to case; the first in byte order
// when several do, so the choice does not depend on the directory's order.
std::optional<std::string> findNoCase(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view entry(e->d_name);
        if (ascii::equalNoCase(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    ::closedir(d);
    return best;
}

// Walks the path component by component, taking the exact spelling where it exists and a
// case-insensitive match otherwise; from the first component that matches nothing the rest
// stays as spelled.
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
            const std::optional<std::string> match = findNoCase(out, part);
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
