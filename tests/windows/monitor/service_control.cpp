// SPDX-License-Identifier: Apache-2.0
// `sc control NAME paramchange` for the tests: Wine's sc has no "control" command. Sends one
// control code to a service and exits 0 when the manager delivered it.
//
//   ver2_win_service_control NAME paramchange|interrogate
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const DWORD code = std::wcscmp(argv[2], L"paramchange") == 0 ? SERVICE_CONTROL_PARAMCHANGE
                                                                 : SERVICE_CONTROL_INTERROGATE;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service =
        manager ? OpenServiceW(manager, argv[1], SERVICE_PAUSE_CONTINUE | SERVICE_INTERROGATE)
                : nullptr;
    SERVICE_STATUS status{};
    const bool sent = service && ControlService(service, code, &status);
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    return sent ? 0 : 1;
}
