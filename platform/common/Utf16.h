// SPDX-License-Identifier: Apache-2.0
#pragma once
// Text files saved as "Unicode" by Windows editors: UTF-16 behind a byte-order mark.
#include <optional>
#include <string>
#include <string_view>

namespace ver2 {

// For bytes that start with FF FE (UTF-16LE) or FE FF (UTF-16BE), the text after the mark in
// UTF-8; nothing for any other bytes. An unpaired surrogate becomes U+FFFD, as the Windows
// build's conversion of the profile functions' answer gives it; a last odd byte, which forms no
// unit at all, becomes "?".
std::optional<std::string> utf16ToUtf8(std::string_view bytes);

}  // namespace ver2
