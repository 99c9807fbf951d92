// SPDX-License-Identifier: Apache-2.0
#pragma once
// `ver2 show`: what the operator would see. Sets up one headless panel as a host does
// (Verzeichnis, BildInit, BildShow, Temp, DatenLesen) and prints the screen as text, or the
// panel dump as JSON.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "app/Command.h"

namespace ver2 {

struct ShowOptions {
    // The base directory, used as given: the panel adds no separator, so pass it with a
    // trailing one ("/" works as well as "\").
    std::string base;
    int16_t cabinet = 1;  // the cabinet status the host passes through Temp
    float width = 1280, height = 1024, twipsPerPixel = 15;  // the screen, in pixels
    bool json = false;
};

// Reads "WxH" or "WxH@TPP" into the options; returns what is wrong, or nothing.
std::optional<std::string> parseScreen(const std::string& text, ShowOptions& options);

// Adds `show` with its options (--base, --cabinet, --screen, --json) to the program's line.
Command addShowCommand(CLI::App& app);

// Returns 0 when the panel reported nothing, 1 when it reported failures.
int runShow(const ShowOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ver2
