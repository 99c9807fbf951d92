// SPDX-License-Identifier: Apache-2.0
#pragma once
// A profile file read by the program itself, where its text leaves no room for a reading other
// than the profile functions': no byte-order mark, no control character but the line ends, no
// byte beyond ASCII unless the system's ANSI code page is a single-byte one, every line empty, a
// section header "[NAME]" (each name once) or "NAME=value" below one, names plain (see
// ProfileSection). Any other text is the system's to read. The values file the monitoring
// service writes is such a text, so a refresh reads it once, without a copy of it.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/windows/ProfileSection.h"

namespace ver2 {

class PlainProfile {
  public:
    // The file's sections, or nullopt where its text is not plain.
    static std::optional<PlainProfile> parse(std::string_view bytes);
    // The entry `key` of `section`; Missing where the file has no such section or entry.
    ProfileSection::Answer find(std::wstring_view section, std::wstring_view key) const;

  private:
    std::unordered_map<std::string, ProfileSection> sections_;  // by lower-case name
};

}  // namespace ver2
