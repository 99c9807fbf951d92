// SPDX-License-Identifier: Apache-2.0
// ver2-monitor.exe: writes the PC's sensor state into "MBDiagValues.ini" for the Ver2 panel, in
// a console or as the Windows service "ver2-monitor" (monitor/windows/WindowsCommand.cpp).
#include <string>
#include <vector>

#include "monitor/windows/WindowsCommand.h"
#include "platform/windows/Wide.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(ver2::narrow(argv[i]));
    return ver2::monitor::windowsMonitorCommand(args);
}
