// SPDX-License-Identifier: Apache-2.0
#pragma once
// The system's text on Windows is UTF-16; the panel's is UTF-8. Paths and environment values
// cross through the wide-character functions, so every name the file system holds is reachable.
#include <string>
#include <string_view>

namespace ver2 {

// UTF-8 to UTF-16; a byte that forms no character becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide);

}  // namespace ver2
