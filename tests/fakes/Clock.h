// SPDX-License-Identifier: Apache-2.0
#pragma once
// The clock fake: the time stands at `t` (the zero date unless set) and sleeping returns at
// once; sleeps logs every wait asked for, in milliseconds.
#include <cstdint>
#include <vector>

#include "platform/Clock.h"

namespace ver2::test {

inline constexpr int64_t kSecond = 1'000'000;  // DateTime units
inline constexpr int64_t kMinute = 60 * kSecond;

class FakeClock : public Clock {
  public:
    DateTime now() override { return t; }
    void sleep(int milliseconds) override { sleeps.push_back(milliseconds); }

    DateTime t{};
    std::vector<int> sleeps;
};

}  // namespace ver2::test
