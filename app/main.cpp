// The ver2 program: a scriptable host and the operator's views of the diagnostics panel.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/RunCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"Ver2: the diagnostics panel of an industrial PC"};
    app.require_subcommand(1);

    std::string script = "-";
    CLI::App* run = app.add_subcommand(
        "run", "Drive a headless panel from a script (one command per line) and print JSON Lines");
    run->add_option("FILE", script, "Script file, or - for standard input")->capture_default_str();

    CLI11_PARSE(app, argc, argv);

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
