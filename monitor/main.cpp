// SPDX-License-Identifier: Apache-2.0
// ver2-monitor: writes the machine's sensor state into "MBDiagValues.ini" for the Ver2 panel.
// The command and its options are declared in monitor/Command.cpp.
#include "monitor/Command.h"

int main(int argc, char** argv) {
    return ver2::monitor::monitorCommand(argc, argv);
}
