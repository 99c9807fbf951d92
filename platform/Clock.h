// SPDX-License-Identifier: Apache-2.0
#pragma once
// The clock: the time now, and waiting.
//
// Owned by whoever composes the panel and outlives it. Neither call fails.
#include "platform/DateTime.h"

namespace ver2 {

class Clock {
  public:
    virtual ~Clock() = default;
    // Now, in DateTime units (microseconds since the zero date). The panel only compares ages,
    // so an implementation may count in UTC.
    virtual DateTime now() = 0;
    // Waits the given number of milliseconds; zero or less returns at once.
    virtual void sleep(int milliseconds) = 0;
};

}  // namespace ver2
