// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/WindowsService.h"

#include <vector>

#include "monitor/windows/Control.h"
#include "monitor/windows/WindowsText.h"
#include "platform/windows/Win32.h"

namespace ver2::monitor {
namespace {

SERVICE_STATUS_HANDLE statusHandle = nullptr;
SERVICE_STATUS status{};
const std::function<int()>* work = nullptr;

void setState(DWORD state, DWORD waitHint = 0) {
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // A stop is taken from the start on: the first pass may wait for smartctl.
    status.dwControlsAccepted =
        state == SERVICE_RUNNING
            ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PARAMCHANGE
        : state == SERVICE_START_PENDING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN
                                         : 0;
    status.dwWaitHint = waitHint;
    if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING)
        ++status.dwCheckPoint;
    else
        status.dwCheckPoint = 0;
    if (statusHandle) SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI handler(DWORD control, DWORD, void*, void*) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            setState(SERVICE_STOP_PENDING, 10000);
            SetEvent(stopEvent());
            return NO_ERROR;
        case SERVICE_CONTROL_PARAMCHANGE:
            SetEvent(reloadEvent());
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// The manager restarts the service after a crash or a failed exit: after 5 s twice, then
// after 60 s; the count starts again after a day without failure. Set by the service itself
// (its account may change its own configuration), so that an installation by `sc create`
// gets the same recovery as one by the package.
void setRecovery() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE self =
        manager ? OpenServiceW(manager, kServiceName, SERVICE_CHANGE_CONFIG | SERVICE_START)
                : nullptr;
    if (self) {
        SC_ACTION actions[] = {
            {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 60000}};
        SERVICE_FAILURE_ACTIONSW failure{};
        failure.dwResetPeriod = 86400;
        failure.cActions = 3;
        failure.lpsaActions = actions;
        ChangeServiceConfig2W(self, SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
        SERVICE_FAILURE_ACTIONS_FLAG flag{TRUE};  // also when it exits with an error
        ChangeServiceConfig2W(self, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag);
        CloseServiceHandle(self);
    }
    if (manager) CloseServiceHandle(manager);
}

void WINAPI serviceMain(DWORD, wchar_t**) {
    statusHandle = RegisterServiceCtrlHandlerExW(kServiceName, handler, nullptr);
    if (!statusHandle) return;
    setState(SERVICE_START_PENDING, 30000);
    setRecovery();
    const int rc = (*work)();
    status.dwWin32ExitCode = rc == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = static_cast<DWORD>(rc);
    setState(SERVICE_STOPPED);
}

}  // namespace

HANDLE stopEvent() {
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

HANDLE reloadEvent() {
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

bool runService(const std::function<int()>& body) {
    work = &body;
    wchar_t name[] = L"ver2-monitor";
    const SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) != FALSE;
}

void reportRunning() {
    // Not after a stop that came during the first pass: that one stays stop pending.
    if (statusHandle && WaitForSingleObject(stopEvent(), 0) != WAIT_OBJECT_0)
        setState(SERVICE_RUNNING);
}

std::string dropPrivileges() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES, &token))
        return systemError("cannot open the process token");
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<unsigned char> buf(size);
    std::string error;
    LUID keep{};
    LookupPrivilegeValueW(nullptr, SE_CHANGE_NOTIFY_NAME, &keep);
    if (size && GetTokenInformation(token, TokenPrivileges, buf.data(), size, &size)) {
        auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buf.data());
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
            LUID_AND_ATTRIBUTES& p = privileges->Privileges[i];
            const bool kept = p.Luid.LowPart == keep.LowPart && p.Luid.HighPart == keep.HighPart;
            p.Attributes = kept ? p.Attributes : SE_PRIVILEGE_REMOVED;
        }
        if (!AdjustTokenPrivileges(token, FALSE, privileges, 0, nullptr, nullptr) ||
            GetLastError() != ERROR_SUCCESS)
            error = systemError("cannot give up the service's privileges");
    } else {
        error = systemError("cannot read the service's privileges");
    }
    CloseHandle(token);
    return error;
}

}  // namespace ver2::monitor
