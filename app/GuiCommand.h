// SPDX-License-Identifier: Apache-2.0
#pragma once
// `ver2 gui`: a host window around the panel. It sets Verzeichnis, BildInit and BildShow, then
// Temp and DatenLesen every interval, as an operator application does.
#include <cstdint>
#include <string>

#include "app/Command.h"

class QWidget;

namespace ver2 {

struct GuiOptions {
    std::string base;        // base of the pictures; empty: the installed or the source tree's
    int16_t cabinet = 1;     // the cabinet status handed to Temp
    int intervalMs = 1000;   // refresh period
    int screenWidth = 0;     // lay out for this screen (pixels); 0: the real screen, or
    int screenHeight = 0;    //   1280 x 1024 when rendering without a display
    std::string screenshot;  // write this PNG after the first refresh instead of a window
};

// Adds `gui` with its options (--base, --cabinet, --interval, --screen, --screenshot) to the
// program's line.
Command addGuiCommand(CLI::App& app);

// Parses "WxH", for example "800x600"; false when malformed or not positive.
bool parseScreenSize(const std::string& text, int& width, int& height);

// Makes the panel a host window: its title, and a title bar offering only what a window of
// fixed size does (minimise and close, no maximise).
void makeHostWindow(QWidget& panel);

// Shows the window until it is closed, or SIGTERM or SIGINT arrives (then 128 + the signal),
// and returns the exit code. With a screenshot path, or
// when there is no display (then to "ver2-panel.png"), renders once and prints the path.
int runGui(const GuiOptions& options);

// Renders one panel after its first refresh and writes it as PNG. Renders offscreen and creates
// the Qt application when none exists yet; reports of the panel go to standard error. False,
// with a one-line reason in `error`, when the picture cannot be written.
bool writeScreenshot(const GuiOptions& options, const std::string& pngPath, std::string& error);

}  // namespace ver2
