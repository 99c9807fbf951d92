// SPDX-License-Identifier: Apache-2.0
#pragma once
// The date-time the clock and the scripting file lookup give.
#include <cstdint>

namespace ver2 {

// A date-time as microseconds since the zero date, 30 December 1899 00:00. Zero is "never read".
struct DateTime {
    int64_t micros = 0;
    friend bool operator==(DateTime, DateTime) = default;
};

}  // namespace ver2
