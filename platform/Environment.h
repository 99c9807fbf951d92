// SPDX-License-Identifier: Apache-2.0
#pragma once
// The process environment.
//
// Names and values are UTF-8. Owned by whoever composes the panel and outlives it.
#include <optional>
#include <string>

namespace ver2 {

class Environment {
  public:
    virtual ~Environment() = default;
    // The value, or nullopt when the variable is not set (an empty value is set). Exact name
    // first, then without regard to letter case. Raises nothing.
    virtual std::optional<std::string> get(const std::string& name) = 0;
};

}  // namespace ver2
