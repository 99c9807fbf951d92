// SPDX-License-Identifier: Apache-2.0
#pragma once
// The verdict of `smartctl --json -H` output, the same whichever system smartctl runs on.
#include <optional>
#include <string>

#include "monitor/Reading.h"

namespace ver2::monitor {

// Reading of one disk from `smartctl --json -H` output; nothing when the output has no health
// verdict (disk asleep, no permission, no SMART). Output whose fields are not of the types
// smartctl writes gives no verdict either, and `problem` says which field it was.
std::optional<Reading> parseSmart(const std::string& json, const std::string& disk,
                                  std::string* problem = nullptr);

// A verdict older than this many SMART intervals is no current answer.
inline constexpr int kSmartStaleIntervals = 3;

}  // namespace ver2::monitor
