// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/ProfileSection.h"

namespace ver2 {

namespace {

// Indexes the entries of one section and decides for which keys the index may answer. Entries come
// in through add, in file order, either directly or from fromSystemLines. Doubt has two reaches: a
// doubtful name hands the whole section to the system for good, a doubtful value only its own key.
bool hasBlankEnd(std::wstring_view s) {
    return !s.empty() && (ProfileSection::blank(s.front()) || ProfileSection::blank(s.back()));
}

// For ASCII only: the cast would turn U+0141 into 'A' (0x41), so add and find check their names
// first.
std::string asciiLower(std::wstring_view s) {
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        out[i] = static_cast<char>(c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c);
    }
    return out;
}

}  // namespace

// Every control character and blank, and the blanks beyond ASCII.
bool ProfileSection::blank(wchar_t c) {
    return c <= 0x20 || c == 0x7F || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool ProfileSection::plainName(std::wstring_view name) {
    if (name.empty()) return false;
    for (const wchar_t c : name)
        if (c <= 0x20 || c >= 0x7F || c == L'=' || c == L';' || c == L'[' || c == L']')
            return false;
    return true;
}

ProfileSection ProfileSection::fromSystemLines(std::wstring_view all) {
    ProfileSection s;
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find(L'\0', at);
        if (end == std::wstring_view::npos) end = all.size();
        const std::wstring_view line = all.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        // The first '=' splits: "a=b=c" is the name "a" with the value "b=c".
        const std::size_t eq = line.find(L'=');
        if (eq == std::wstring_view::npos)
            s.add(line, std::nullopt);
        else
            s.add(line.substr(0, eq), line.substr(eq + 1));
    }
    return s;
}

void ProfileSection::add(std::wstring_view name, std::optional<std::wstring_view> value) {
    if (!plainNames_) return;
    for (const wchar_t c : name)
        if (c >= 0x80) plainNames_ = false;  // folded by rules not repeated here
    if (hasBlankEnd(name)) plainNames_ = false;
    if (!plainNames_) {
        // An entry whose name folds in an unknown way could match a key asked for, so not even
        // Missing would be certain.
        first_.clear();
        return;
    }
    // Without a value, plain stays false; the entry is still stored, so find answers AskSystem and
    // not Missing.
    Entry e{};
    if (value) {
        e.value = *value;
        e.plain = !e.value.empty() && e.value.front() != L'"' && e.value.front() != L'\'' &&
                  !hasBlankEnd(e.value);
    }
    // A repeated name is dropped even when the first entry isn't plain, so the later value never
    // answers in its place.
    first_.try_emplace(asciiLower(name), std::move(e));
}

ProfileSection::Answer ProfileSection::find(std::wstring_view key) const {
    if (!plainNames_ || !plainName(key)) return {Found::AskSystem, {}};
    const auto it = first_.find(asciiLower(key));
    if (it == first_.end()) return {Found::Missing, {}};
    if (!it->second.plain) return {Found::AskSystem, {}};
    // The view points into first_, so it must not outlive the section or an add that clears it.
    return {Found::Value, it->second.value};
}

}  // namespace ver2
