// SPDX-License-Identifier: Apache-2.0
#pragma once
// Lengths of UTF-8 text as the system's wide calls count them: in UTF-16 units. A character
// beyond U+FFFF takes two units, every other character one, and so does each byte that forms
// no character (the wide conversion turns it into one U+FFFD). Both builds count limits this
// way, so a value is refused or cut at the same place on Linux and on Windows.
#include <cstddef>
#include <string_view>

namespace ver2 {

// The length of the UTF-8 sequence a lead byte starts, 1 to 4; 0 for a byte that starts none
// (a continuation byte, or a lead byte of an overlong or out-of-range form).
inline std::size_t utf8SequenceLength(unsigned char lead) {
    return lead < 0x80                    ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : (lead & 0xF0) == 0xE0        ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

// The bytes of the character that starts at `at`: 1 to 4, or 1 for a byte that starts no
// well-formed sequence (a stray continuation byte, a lead byte without its continuation).
inline std::size_t utf8CharBytes(std::string_view s, std::size_t at) {
    const std::size_t n = utf8SequenceLength(static_cast<unsigned char>(s[at]));
    for (std::size_t k = 1; k < n; ++k)
        if (at + k >= s.size() || (static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 1;
    return n == 0 ? 1 : n;
}

// The UTF-16 units of the character that starts at `at` (see utf8CharBytes).
inline std::size_t utf16UnitsAt(std::string_view s, std::size_t at) {
    return utf8CharBytes(s, at) == 4 ? 2 : 1;
}

// The length of `utf8` in UTF-16 units.
inline std::size_t utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size(); i += utf8CharBytes(utf8, i))
        units += utf16UnitsAt(utf8, i);
    return units;
}

// The longest start of `utf8` that holds at most `limit` UTF-16 units and ends on a whole
// character: a character of two units that would not fit is left out whole.
inline std::string_view cutToUtf16Units(std::string_view utf8, std::size_t limit) {
    std::size_t units = 0, i = 0;
    while (i < utf8.size()) {
        const std::size_t need = utf16UnitsAt(utf8, i);
        if (units + need > limit) break;
        units += need;
        i += utf8CharBytes(utf8, i);
    }
    return utf8.substr(0, i);
}

}  // namespace ver2
