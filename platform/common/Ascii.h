// SPDX-License-Identifier: Apache-2.0
#pragma once
// ASCII helpers for names the system matches without regard to letter case (file names,
// environment names, profile sections and keys). Bytes above 127 are compared as they are.
#include <algorithm>
#include <string>
#include <string_view>

namespace ver2::ascii {

inline char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

inline bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

inline bool isPure(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace ver2::ascii
