// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/PlainProfile.h"

#include "platform/windows/Win32.h"

namespace ver2 {

namespace {

// Reads the raw bytes of a profile file into sections in one pass, then answers lookups from them.
// parse returns a profile only when it has accepted every line; the first doubtful one ends it
// with nullopt. Section names go through the same ASCII folding when stored and when looked up, so
// "[Main]" is found as "MAIN". Doubts about a single value don't stop parse: ProfileSection keeps
// them and answers AskSystem for that key.
std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

// One byte one character: the code page a profile function converts an ANSI file with.
bool singleByteAnsi() {
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}

// The first call measures, the second fills. A failed conversion gives an empty string, which
// ProfileSection::add marks as not plain, so the system is asked.
std::wstring fromAnsi(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// A byte from 0x80 up widens to a unit that plainName refuses, whether char is signed or not.
std::wstring fromAscii(std::string_view s) {
    return std::wstring(s.begin(), s.end());
}

}  // namespace

std::optional<PlainProfile> PlainProfile::parse(std::string_view bytes) {
    bool beyondAscii = false;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F) return std::nullopt;
        beyondAscii = beyondAscii || b >= 0x80;
    }
    // A byte-order mark begins beyond ASCII; so does any text the code page reads otherwise.
    if (beyondAscii && (!singleByteAnsi() || bytes.substr(0, 2) == "\xFF\xFE" ||
                        bytes.substr(0, 2) == "\xFE\xFF" || bytes.substr(0, 3) == "\xEF\xBB\xBF"))
        return std::nullopt;
    PlainProfile p;
    // Stays valid while sections are added: an unordered_map doesn't move its elements when it
    // grows.
    ProfileSection* current = nullptr;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // One '\r' before the '\n' is already gone; another one leaves the line's end open to
        // doubt.
        if (line.find('\r') != std::string_view::npos) return std::nullopt;
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.size() < 3 || line.back() != ']') return std::nullopt;
            const std::string_view name = line.substr(1, line.size() - 2);
            if (!ProfileSection::plainName(fromAscii(name))) return std::nullopt;
            const auto [it, fresh] = p.sections_.try_emplace(asciiLower(name));
            if (!fresh) return std::nullopt;  // a section twice: the system's rules decide
            current = &it->second;
            continue;
        }
        const std::size_t eq = line.find('=');
        // Also refuses comment lines without '=' and entries above the first header.
        if (!current || eq == std::string_view::npos) return std::nullopt;
        const std::wstring name = fromAscii(line.substr(0, eq));
        if (!ProfileSection::plainName(name)) return std::nullopt;
        current->add(name, fromAnsi(line.substr(eq + 1)));
    }
    return p;
}

ProfileSection::Answer PlainProfile::find(std::wstring_view section, std::wstring_view key) const {
    if (!ProfileSection::plainName(section) || !ProfileSection::plainName(key))
        return {ProfileSection::Found::AskSystem, {}};
    // plainName has passed, so each unit is below 0x7F and the cast loses nothing.
    std::string id(section.size(), '\0');
    for (std::size_t i = 0; i < section.size(); ++i) id[i] = static_cast<char>(section[i]);
    const auto it = sections_.find(asciiLower(id));
    if (it == sections_.end()) return {ProfileSection::Found::Missing, {}};
    return it->second.find(key);
}

}  // namespace ver2
