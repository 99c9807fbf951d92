// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {

namespace {
// Converts the system's 100-nanosecond ticks since 1601 into microseconds since 1899-12-30, and
// wraps Sleep.
constexpr int64_t kDays1601To1899 = 109205;  // 1601-01-01 to 1899-12-30
constexpr int64_t kMicrosPerDay = int64_t{86400} * 1000000;
}  // namespace

DateTime fromFileTime(uint64_t ticks) {
    return {static_cast<int64_t>(ticks / 10) - kDays1601To1899 * kMicrosPerDay};
}

DateTime WindowsClock::now() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    return fromFileTime((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}

void WindowsClock::sleep(int milliseconds) {
    // A negative value cast to DWORD would become an enormous wait, with -1 meaning forever; zero
    // returns at once.
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace ver2
