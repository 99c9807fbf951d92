// SPDX-License-Identifier: Apache-2.0
#pragma once
// The entries of one profile-file section, indexed, so that a refresh's lookups cost one read
// of the file instead of one each (a profile function reads and parses the whole file at every
// call). A section answers only where its entries show the system's answer beyond doubt: an
// entry whose name and value are plain (a value neither empty nor quoted, nothing the system
// trims around name or value) in a section whose names are all ASCII, so letter case folds one
// way. Everything else it leaves to the system's own call, so the answers stay the profile
// functions' in every case.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ver2 {

class ProfileSection {
  public:
    // The lines GetPrivateProfileSectionW filled in (`used` units: "name=value" or "name",
    // each ended by a NUL).
    static ProfileSection fromSystemLines(std::wstring_view lines);

    // Adds the next entry in file order; a name seen before keeps its first entry.
    void add(std::wstring_view name, std::optional<std::wstring_view> value);

    enum class Found { Value, Missing, AskSystem };
    struct Answer {
        Found found;
        std::wstring_view value;  // for Found::Value: the entry's value, whole
    };
    // The entry `key`: ask only for a plain name (plainName).
    Answer find(std::wstring_view key) const;

    // Whether a section or key name is one a section can answer for: printable ASCII without
    // blanks, '=', ';', '[' or ']'.
    static bool plainName(std::wstring_view name);
    // A character a profile function may trim around a name or value.
    static bool blank(wchar_t c);

  private:
    struct Entry {
        std::wstring value;
        bool plain;  // has '=', a value that is neither empty nor quoted, no blank around it
    };
    bool plainNames_ = true;
    std::unordered_map<std::string, Entry> first_;  // by lower-case name: the first entry
};

}  // namespace ver2
