// SPDX-License-Identifier: Apache-2.0
#pragma once
// Text files saved as "Unicode" by Windows editors: UTF-16 behind a byte-order mark.
#include <optional>
#include <string>
#include <string_view>

namespace ver2 {

// For bytes that start with FF FE (UTF-16LE) or FE FF (UTF-16BE), the text after the mark in
// UTF-8; nothing for any other bytes. A unit that forms no character (an unpaired surrogate, a
// last odd byte) becomes "?", as undefined bytes of a code page do.
std::optional<std::string> utf16ToUtf8(std::string_view bytes);

}  // namespace ver2
