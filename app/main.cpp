// The ver2 program: a scriptable host and the operator's views of the diagnostics panel.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/RunCommand.h"
#ifdef VER2_HAS_GUI
#include "app/GuiCommand.h"
#endif

int main(int argc, char** argv) {
    CLI::App app{"Ver2: the diagnostics panel of an industrial PC"};
    app.require_subcommand(1);

    std::string script = "-";
    CLI::App* run = app.add_subcommand(
        "run", "Drive a headless panel from a script (one command per line) and print JSON Lines");
    run->add_option("FILE", script, "Script file, or - for standard input")->capture_default_str();

    std::string base, screen, screenshot;
    int cabinet = 1, interval = 1000;
    CLI::App* gui =
        app.add_subcommand("gui", "Show the panel in a window (or render a screenshot)");
    gui->add_option("--base", base, "Base directory of the pictures (default: the project's)");
    gui->add_option("--cabinet", cabinet, "Cabinet status handed to Temp")
        ->capture_default_str()
        ->check(CLI::Range(-32768, 32767));
    gui->add_option("--interval", interval, "Refresh period in milliseconds")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    gui->add_option("--screen", screen, "Lay out for a screen of WxH pixels, e.g. 800x600");
    gui->add_option("--screenshot", screenshot, "Write a PNG after the first refresh and exit");

    CLI11_PARSE(app, argc, argv);

    if (gui->parsed()) {
#ifdef VER2_HAS_GUI
        ver2::GuiOptions o;
        o.base = base;
        o.cabinet = static_cast<int16_t>(cabinet);
        o.intervalMs = interval;
        o.screenshot = screenshot;
        if (!screen.empty() && !ver2::parseScreenSize(screen, o.screenWidth, o.screenHeight)) {
            std::cerr << "ver2 gui: --screen \"" << screen
                      << "\" is not a size: give WIDTHxHEIGHT in pixels, e.g. 800x600\n";
            return 2;
        }
        return ver2::runGui(o);
#else
        std::cerr << "ver2 gui: this build has no window backend: configure with -DVER2_QT=ON\n";
        return 2;
#endif
    }

    if (run->parsed()) {
        if (script == "-") return ver2::runScript(std::cin, std::cout);
        std::ifstream in(script);
        if (!in) {
            std::cerr << "ver2 run: cannot open script \"" << script
                      << "\": check the path (use - for standard input)\n";
            return 2;
        }
        return ver2::runScript(in, std::cout);
    }
    return 0;
}
