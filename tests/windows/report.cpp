// SPDX-License-Identifier: Apache-2.0
// Shows COUNT reports through the Win32 report box, each one line that names ID, its number and
// a run of letters whose length follows the number, so that two of these started at once
// append to the same VER2_REPORT_LOG (windows_report_log_test.cpp checks the lines).
//
//   ver2_win_report.exe ID COUNT
#include <cwchar>
#include <string>

#include "platform/win32/Win32MessageBox.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const int id = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
    const int count = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    ver2::Win32MessageBox box(nullptr);
    for (int i = 0; i < count; ++i)
        box.show("report " + std::to_string(id) + " " + std::to_string(i) + " " +
                 std::string(static_cast<std::size_t>(20 + i % 300), static_cast<char>('a' + id)));
    return 0;
}
