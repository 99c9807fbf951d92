// SPDX-License-Identifier: Apache-2.0
#include "bench/PanelRig.h"

#include <cstdlib>

#include "platform/ValuesFile.h"
#include "support/Layout.h"

namespace ver2::bench {

// Brings up a headless panel in the order a host would: screen size, platform, values directory,
// base directory, then the switch-on and one refresh. The platform is put together mostly from the
// rig's counting members, so what the panel does through them can be read from `touches`.
PanelRig::PanelRig(const RigOptions& options) {
    layout() = {};
    backend.screen.set(options.screenWidth, options.screenHeight);
    const Platform platform{backend.toolkit,
                            messageBox,
                            backend.screen,
                            pictures,
                            files,
                            backend.services.scripting,
                            backend.services.clock,
                            profile,
                            backend.services.environment};
    panel = std::make_unique<Ver2>(platform);
    // The values-file path is taken from "Temp" during the initialisation.
    setenv(values::kDirectoryVariable, options.valuesDir.c_str(), 1);
    panel->setVerzeichnis(options.base);
    // With setUp false the work ends here, leaving the first initialisation for the benchmark to
    // start and time.
    if (!options.setUp) return;
    panel->setBildInit(true);
    panel->setBildShow(true);
    refresh();
}

}  // namespace ver2::bench
