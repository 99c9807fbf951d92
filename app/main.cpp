// SPDX-License-Identifier: Apache-2.0
// The ver2 program: a scriptable host and the operator's views of the diagnostics panel.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/DemoCommand.h"  // its options are parsed also where the command is missing
#include "app/RunCommand.h"
#include "app/ShowCommand.h"
#ifdef VER2_HAS_GUI
#include "app/GuiCommand.h"
#endif

namespace {

// The commands, for the line that says which there are.
std::string commandList(const CLI::App& app) {
    std::string list;
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (!list.empty()) list += ", ";
        list += sub->get_name();
    }
    return list;
}

// One line for a usage error: what is wrong, which commands there are, where help is. Exit 2.
int usageError(const CLI::App& app, const std::string& what, const std::string& command = {}) {
    std::cerr << "ver2" << (command.empty() ? "" : " " + command) << ": " << what;
    if (command.empty())
        std::cerr << "; the commands are " << commandList(app) << " (see ver2 --help)\n";
    else
        std::cerr << " (see ver2 " << command << " --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Ver2: the diagnostics panel of an industrial PC"};
    app.require_subcommand(1);

    std::string script = "-";
    CLI::App* run = app.add_subcommand(
        "run", "Drive a headless panel from a script (one command per line) and print JSON Lines");
    run->add_option("FILE", script, "Script file, or - for standard input")->capture_default_str();

    std::string guiBase, guiScreen, screenshot;
    int cabinet = 1, interval = 1000;
    CLI::App* gui =
        app.add_subcommand("gui", "Show the panel in a window (or render a screenshot)");
    gui->add_option("--base", guiBase,
                    "Base directory of the pictures (default: the installed share/ver2, else the "
                    "source tree's assets)");
    gui->add_option("--cabinet", cabinet, "Cabinet status handed to Temp")
        ->capture_default_str()
        ->check(CLI::Range(-32768, 32767));
    gui->add_option("--interval", interval, "Refresh period in milliseconds")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600000));
    gui->add_option("--screen", guiScreen, "Lay out for a screen of WxH pixels, e.g. 800x600");
    gui->add_option("--screenshot", screenshot, "Write a PNG after the first refresh and exit");

    ver2::DemoOptions demo;
    CLI::App* demoCmd = app.add_subcommand("demo",
                                           "Run the monitoring service and show the panel: a "
                                           "window, or screenshots without a display");
    demoCmd->add_option("--base", demo.base,
                        "Base directory of the pictures (default: the sample installation)");
    demoCmd->add_option("--shots", demo.shotsDir,
                        "Directory for the screenshots without a display (default: a new one)");
    demoCmd
        ->add_option("--dwell", demo.dwellSeconds, "Seconds per simulated scenario in the window")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600));
    demoCmd->add_flag("--simulate", demo.simulate,
                      "Use the simulated scenarios even where the machine has sensors");

    ver2::ShowOptions show;
    std::string screen;
    CLI::App* showCmd = app.add_subcommand(
        "show", "Set up a headless panel as a host does, refresh once and print what it shows");
    showCmd
        ->add_option("--base", show.base,
                     "Base directory of the installation, with its trailing separator "
                     "(examples/install/); used as given")
        ->capture_default_str();
    showCmd->add_option("--cabinet", show.cabinet, "Cabinet status passed as Temp")
        ->capture_default_str();
    showCmd->add_option("--screen", screen, "Screen as WIDTHxHEIGHT[@TWIPSPERPIXEL]")
        ->default_str("1280x1024@15");
    showCmd->add_flag("--json", show.json, "Print the panel dump as JSON instead");

    // A command first: CLI11 alone would only say that a subcommand is required.
    if (argc < 2) return usageError(app, "give a command");
    const std::string first = argv[1];
    if (first != "-h" && first != "--help") {
        if (first.rfind('-', 0) == 0)
            return usageError(app, "unknown option \"" + first + "\" before the command");
        bool known = false;
        for (const CLI::App* sub : app.get_subcommands({})) known |= sub->get_name() == first;
        if (!known) return usageError(app, "unknown command \"" + first + "\"");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usageError(app, e.what(), first);
    }

    if (gui->parsed()) {
#ifdef VER2_HAS_GUI
        ver2::GuiOptions o;
        o.base = guiBase;
        o.cabinet = static_cast<int16_t>(cabinet);
        o.intervalMs = interval;
        o.screenshot = screenshot;
        if (!guiScreen.empty() &&
            !ver2::parseScreenSize(guiScreen, o.screenWidth, o.screenHeight)) {
            std::cerr << "ver2 gui: --screen \"" << guiScreen
                      << "\" is not a size: give WIDTHxHEIGHT in pixels, e.g. 800x600\n";
            return 2;
        }
        return ver2::runGui(o);
#else
        std::cerr << "ver2 gui: this build has no window backend: configure with -DVER2_QT=ON\n";
        return 2;
#endif
    }

    if (demoCmd->parsed()) {
#ifdef VER2_HAS_GUI
        return ver2::runDemo(demo);
#else
        std::cerr << "ver2 demo: this build has no window backend: configure with -DVER2_QT=ON\n";
        return 2;
#endif
    }

    if (showCmd->parsed()) {
        if (!screen.empty()) {
            if (auto problem = ver2::parseScreen(screen, show)) {
                std::cerr << "ver2 show: " << *problem << "\n";
                return 2;
            }
        }
        return ver2::runShow(show, std::cout, std::cerr);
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
