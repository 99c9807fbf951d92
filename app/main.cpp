// The ver2 program: a scriptable host and the operator's views of the diagnostics panel.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/RunCommand.h"
#include "app/ShowCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"Ver2: the diagnostics panel of an industrial PC"};
    app.require_subcommand(1);

    std::string script = "-";
    CLI::App* run = app.add_subcommand(
        "run", "Drive a headless panel from a script (one command per line) and print JSON Lines");
    run->add_option("FILE", script, "Script file, or - for standard input")->capture_default_str();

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

    CLI11_PARSE(app, argc, argv);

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
