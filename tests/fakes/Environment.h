// SPDX-License-Identifier: Apache-2.0
#pragma once
// The environment fake: the variables in values, by exact name (no second lookup without
// regard to letter case); a name not there is not set, an empty value is set.
#include <map>
#include <optional>
#include <string>

#include "platform/Environment.h"

namespace ver2::test {

class FakeEnvironment : public Environment {
  public:
    std::optional<std::string> get(const std::string& name) override {
        const auto v = values.find(name);
        if (v == values.end()) return std::nullopt;
        return v->second;
    }

    std::map<std::string, std::string> values;
};

}  // namespace ver2::test
