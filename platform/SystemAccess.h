// SPDX-License-Identifier: Apache-2.0
#pragma once
// The running system's environment and path mapping for a program that runs beside the panel
// without its services (the monitoring service). The system backend linked in defines them
// (platform/linux/LinuxEnvironment.cpp and PathMapper.cpp,
// platform/windows/WindowsEnvironment.cpp), with the same rules as the panel's own Environment and
// file services.
#include <optional>
#include <string>

namespace ver2 {

// The variable's value as Environment::get gives it: exact name first, then without regard to
// letter case; nullopt when it is not set.
std::optional<std::string> systemEnvironmentValue(const std::string& name);

// Maps a Windows-style path the panel builds ("C:\Temp\x") to the native one (on Linux see
// platform/linux/PathMapper.h; on Windows it is the path itself). Never throws.
std::string toNativePath(const std::string& windowsPath);

}  // namespace ver2
