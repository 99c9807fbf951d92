// SPDX-License-Identifier: Apache-2.0
#pragma once
// `ver2 run`: drives one headless panel from a script, one command per line, and prints JSON
// Lines (results, reports, errors, dumps).
#include <istream>
#include <ostream>

#include "app/Command.h"

namespace ver2 {

// Adds `run FILE` (a script file, or - for standard input) to the program's line.
Command addRunCommand(CLI::App& app);

// Returns 0 when every line was carried out, 1 when a line could not be.
int runScript(std::istream& script, std::ostream& out);

}  // namespace ver2
