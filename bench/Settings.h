// SPDX-License-Identifier: Apache-2.0
#pragma once
// Sizes of the rows that run whole programs, from ver2-bench's own options (the smoke test
// asks for the smallest):
//   --refreshes=N   refreshes (and monitor passes) the CPU share is taken over (default 30)
//   --launches=N    starts of each program for memory and first frame (default 5)
//   --alarms=N      limit crossings timed for the alarm row (default 10)
namespace ver2::bench {

struct Settings {
    int refreshes = 30;
    int launches = 5;
    int alarms = 10;
};

Settings& settings();

// Takes ver2-bench's own options out of argv; false on a malformed one.
bool takeSettings(int& argc, char** argv);

}  // namespace ver2::bench
