// SPDX-License-Identifier: Apache-2.0
// The ver2 program: a scriptable host and the operator's views of the diagnostics panel. Each
// command declares its options in its own file (RunCommand.cpp, GuiCommandLine.cpp,
// DemoCommandLine.cpp, ShowCommand.cpp); main() only parses the line and dispatches.
#include <CLI/CLI.hpp>
#include <iostream>
#include <vector>

#include "app/DemoCommand.h"
#include "app/GuiCommand.h"
#include "app/RunCommand.h"
#include "app/ShowCommand.h"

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
    app.set_version_flag("--version", "ver2 " VER2_VERSION);
    const std::vector<ver2::Command> commands = {ver2::addRunCommand(app), ver2::addGuiCommand(app),
                                                 ver2::addDemoCommand(app),
                                                 ver2::addShowCommand(app)};

    // A command first: CLI11 alone would only say that a subcommand is required.
    if (argc < 2) return usageError(app, "give a command");
    const std::string first = argv[1];
    if (first != "-h" && first != "--help" && first != "--version") {
        if (first.rfind('-', 0) == 0)
            return usageError(app, "unknown option \"" + first + "\" before the command");
        bool known = false;
        for (const CLI::App* sub : app.get_subcommands({})) known |= sub->get_name() == first;
        if (!known) return usageError(app, "unknown command \"" + first + "\"");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usageError(app, e.what(), first);
    }

    for (const ver2::Command& command : commands)
        if (command.line->parsed()) return command.run();
    return 0;
}
