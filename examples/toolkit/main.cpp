// SPDX-License-Identifier: Apache-2.0
// A host of the line toolkit: composes a panel of the toolkit, a message box that prints each
// report, a fixed screen and the Linux services, initialises it as a host does and refreshes it
// once. What the panel shows appears as lines on standard output, its reports on standard
// error.
//
//   ver2-line-host INSTALLATION
//
// The values file is read from the directory in the environment variable Temp.
#include <iostream>

#include "LineToolkit.h"
#include "panel/Ver2.h"
#include "platform/headless/HeadlessServices.h"
#include "platform/linux/LinuxServices.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: ver2-line-host INSTALLATION (the values file comes from $Temp)\n";
        return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
    }
    ver2::example::LineToolkit toolkit(std::cout);
    ver2::RecordingMessageBox messageBox;
    messageBox.onReport = [](const std::string& text) { std::cerr << "report: " << text << '\n'; };
    ver2::FixedScreen screen;
    ver2::LinuxServices services;
    ver2::Ver2 panel(ver2::Platform{toolkit, messageBox, screen, services.pictures, services.files,
                                    services.scripting, services.clock, services.profile,
                                    services.environment});

    std::cout << "-- initialise\n";
    panel.setVerzeichnis(argv[1]);
    panel.setBildInit(true);
    panel.setBildShow(true);
    std::cout << "-- refresh\n";
    panel.setDatenLesen(true);
    std::cout << "-- refresh again (nothing changed)\n";
    panel.setDatenLesen(true);
    return 0;
}
