// SPDX-License-Identifier: Apache-2.0
#pragma once
// Made-up machines for computers without sensors and for demonstrations. Every scenario gives
// each of the six items a source; `step` counts the passes since the scenario began, so the
// ones that develop (falling charge, rising temperature) do so from pass to pass.
#include <string>
#include <vector>

#include "monitor/Reading.h"

namespace ver2::monitor {

// In cycle order; "cycle" runs through them all.
const std::vector<std::string>& scenarioNames();
bool isStaleScenario(const std::string& name);
// Readings of a named scenario (not "cycle") at a pass.
Snapshot simulate(const std::string& scenario, int step);

}  // namespace ver2::monitor
