// SPDX-License-Identifier: Apache-2.0
// The command line of `ver2 gui`. Without a window backend in the build the command still takes
// and checks its options, and runGui() says what is missing (NoWindowBackend.cpp).
#include <charconv>
#include <iostream>
#include <memory>

#include "app/GuiCommand.h"

namespace ver2 {

// Turns the words after `gui` into GuiOptions for runGui(). Parsing fills a shared record, and the
// returned callback later copies it, narrows the cabinet status and resolves the screen text
// through parseScreenSize(). A malformed size therefore shows up only when the command runs,
// whereas the range checks act during parsing.
bool parseScreenSize(const std::string& text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [p1, e1] = std::from_chars(begin, begin + x, width);
    // Each number must fill its whole side: "800x600x2" fails because the second number stops
    // before the end. On failure width may already be changed, as with "800x".
    auto [p2, e2] = std::from_chars(begin + x + 1, end, height);
    return e1 == std::errc() && e2 == std::errc() && p1 == begin + x && p2 == end && width > 0 &&
           height > 0 && width <= 32767 && height <= 32767;
}

Command addGuiCommand(CLI::App& app) {
    struct Line {
        GuiOptions options;
        int cabinet = 1;
        std::string screen;
    };
    // The options keep references into this record and write to it after this function has
    // returned. The callback's copy of the pointer keeps it alive, so the Command must outlast
    // parsing.
    auto line = std::make_shared<Line>();
    CLI::App* gui =
        app.add_subcommand("gui", "Show the panel in a window (or render a screenshot)");
    gui->add_option("--base", line->options.base,
                    "Base directory of the pictures (default: the installed share/ver2, else the "
                    "source tree's assets)");
    gui->add_option("--cabinet", line->cabinet, "Cabinet status handed to Temp")
        ->capture_default_str()
        ->check(CLI::Range(-32768, 32767));
    gui->add_option("--interval", line->options.intervalMs, "Refresh period in milliseconds")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600000));
    gui->add_option("--screen", line->screen, "Lay out for a screen of WxH pixels, e.g. 800x600");
    gui->add_option("--screenshot", line->options.screenshot,
                    "Write a PNG after the first refresh and exit");
    return {gui, [line] {
                GuiOptions o = line->options;
                // Loses nothing, as the range check admits just what 16 bits hold.
                o.cabinet = static_cast<int16_t>(line->cabinet);
                // Without a screen text both sizes stay 0, which leaves the choice to runGui().
                if (!line->screen.empty() &&
                    !parseScreenSize(line->screen, o.screenWidth, o.screenHeight)) {
                    std::cerr << "ver2 gui: --screen \"" << line->screen
                              << "\" is not a size: give WIDTHxHEIGHT in pixels, e.g. 800x600\n";
                    return 2;
                }
                return runGui(o);
            }};
}

}  // namespace ver2
