// SPDX-License-Identifier: Apache-2.0
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/linux/LinuxServices.h"

namespace ver2 {

namespace {
constexpr int64_t kDaysTo1970 = 25569;  // 1899-12-30 to 1970-01-01
constexpr int64_t kMicrosPerDay = int64_t{86400} * 1000000;
}  // namespace

DateTime fromUnix(int64_t seconds, int64_t nanoseconds) {
    return {kDaysTo1970 * kMicrosPerDay + seconds * 1000000 + nanoseconds / 1000};
}

// UTC rather than local time: the panel only compares ages, and UTC has no jump at a change
// of daylight saving time that would make a fresh file look stale.
DateTime SystemClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromUnix(ts.tv_sec, ts.tv_nsec);
}

void SystemClock::sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ver2
