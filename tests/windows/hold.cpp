// SPDX-License-Identifier: Apache-2.0
// ver2_win_hold FILE: opens FILE with no sharing at all, as a writer that wants it alone
// does, prints "held" and keeps it until its standard input ends.
#include <cstdio>
#include <string>

#include "platform/windows/Win32.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(h);
    return 0;
}
