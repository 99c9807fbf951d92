// SPDX-License-Identifier: Apache-2.0
// The window commands of a ver2 built without the Qt backend: their options are taken and
// checked as in a full build, then the command says what the build lacks (exit 2).
#include <iostream>

#include "app/DemoCommand.h"
#include "app/GuiCommand.h"

namespace ver2 {

int runGui(const GuiOptions&) {
    std::cerr << "ver2 gui: this build has no window backend: configure with -DVER2_QT=ON\n";
    return 2;
}

int runDemo(const DemoOptions&) {
    std::cerr << "ver2 demo: this build has no window backend: configure with -DVER2_QT=ON\n";
    return 2;
}

}  // namespace ver2
