// SPDX-License-Identifier: Apache-2.0
// A stand-in for smartctl for Windows in the tests, installed as smartctl.exe: it prints the
// file beside it that answers its command line, as smartctl would print its JSON:
//   --scan --json                       smartctl.scan.json
//   --json -n standby -H -A /dev/sdX    smartctl.sdX.json (none: nothing, as a drive that
//                                       cannot be opened)
// and smartctl.wait beside it makes it hang (a drive that never answers).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir(self);
    dir.resize(dir.find_last_of(L'\\') + 1);
    if (GetFileAttributesW((dir + L"smartctl.wait").c_str()) != INVALID_FILE_ATTRIBUTES)
        Sleep(INFINITE);
    std::wstring name = L"smartctl.scan.json";
    const std::wstring last = argv[argc - 1];
    if (argc > 1 && last.rfind(L"/dev/", 0) == 0) name = L"smartctl." + last.substr(5) + L".json";
    std::ifstream in(std::filesystem::path(dir + name), std::ios::binary);
    std::cout << in.rdbuf() << std::flush;
    return in ? 0 : 2;
}
