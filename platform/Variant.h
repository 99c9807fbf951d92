// SPDX-License-Identifier: Apache-2.0
#pragma once
// The value type of dispatch calls: property values of the control and of the scroll bar.
#include <cstdint>
#include <string>
#include <variant>

namespace ver2 {

using Variant = std::variant<std::monostate, bool, int16_t, std::string>;

}  // namespace ver2
