// SPDX-License-Identifier: Apache-2.0
#include "platform/common/Utf16.h"

#include <cstdint>

namespace ver2 {

namespace {

// Picks the shortest UTF-8 form by range. Surrogates and values above 0x10FFFF are not checked
// here, so the caller must keep them out.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example, U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::optional<std::string> utf16ToUtf8(std::string_view bytes) {
    // Fewer than two bytes cannot hold a mark; a mark alone passes and gives an empty string, not
    // nullopt.
    if (bytes.size() < 2) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    const bool little = b0 == 0xFF && b1 == 0xFE, big = b0 == 0xFE && b1 == 0xFF;
    if (!little && !big) return std::nullopt;
    // Reads bytes at and at + 1 without a bounds check, so callers test the range first.
    auto unit = [&](std::size_t at) -> uint32_t {
        const auto lo = static_cast<unsigned char>(bytes[at + (little ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(bytes[at + (little ? 1 : 0)]);
        return static_cast<uint32_t>(hi) << 8 | lo;
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 2;
    for (; at + 2 <= bytes.size(); at += 2) {
        const uint32_t u = unit(at);
        if (u >= 0xD800 && u <= 0xDBFF && at + 4 <= bytes.size()) {
            const uint32_t next = unit(at + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                // Steps over the low half; the loop's own step passes the high one.
                at += 2;
                continue;
            }
        }
        // Only this unit is consumed, so whatever follows an unpaired high surrogate is still
        // decoded by itself.
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);  // a lone surrogate
    }
    if (at < bytes.size()) out += '?';
    return out;
}

}  // namespace ver2
