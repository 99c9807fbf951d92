// SPDX-License-Identifier: Apache-2.0
#pragma once
// A command of the ver2 program. The file of each command adds the command to the program's
// command line with the options it declares, and says what runs when the line names it; main()
// only parses and dispatches.
#include <CLI/CLI.hpp>
#include <functional>

namespace ver2 {

struct Command {
    CLI::App* line = nullptr;  // the subcommand with its options
    std::function<int()> run;  // after parsing: carries the command out, gives the exit status
};

}  // namespace ver2
