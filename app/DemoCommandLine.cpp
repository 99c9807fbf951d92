// SPDX-License-Identifier: Apache-2.0
// The command line of `ver2 demo`. Without a window backend in the build the command still
// takes and checks its options, and runDemo() says what is missing (NoWindowBackend.cpp).
#include <memory>

#include "app/DemoCommand.h"

namespace ver2 {

Command addDemoCommand(CLI::App& app) {
    auto options = std::make_shared<DemoOptions>();
    CLI::App* demo = app.add_subcommand("demo",
                                        "Run the monitoring service and show the panel: a "
                                        "window, or screenshots without a display");
    demo->add_option("--base", options->base,
                     "Base directory of the pictures (default: the sample installation)");
    demo->add_option("--shots", options->shotsDir,
                     "Directory for the screenshots without a display (default: a new one)");
    demo->add_option("--dwell", options->dwellSeconds,
                     "Seconds per simulated scenario in the window")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600));
    demo->add_flag("--simulate", options->simulate,
                   "Use the simulated scenarios even where the machine has sensors");
    return {demo, [options] { return runDemo(*options); }};
}

}  // namespace ver2
