// SPDX-License-Identifier: Apache-2.0
#include "platform/SystemAccess.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {

// The system matches the name without regard to case ("Temp" finds TEMP). Unset gives
// nullopt, set empty gives "". The value is read in UTF-16 and handed on in UTF-8.
std::optional<std::string> WindowsEnvironment::get(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    const std::wstring wname = widen(name);
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n =
            GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < value.size()) {
            value.resize(n);
            return narrow(value);
        }
        value.resize(n);  // n counts the terminator when the buffer was too small
    }
}

std::optional<std::string> systemEnvironmentValue(const std::string& name) {
    return WindowsEnvironment().get(name);
}

// The panel's paths are Windows paths already.
std::string toNativePath(const std::string& windowsPath) {
    return windowsPath;
}

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(widen(name).c_str(), value ? widen(*value).c_str() : nullptr);
}

}  // namespace ver2
