#pragma once
// The non-display services of the system this is built for: the Windows ones over Win32, or
// the Linux ones. A composition (the headless backend, the Qt widget) holds one of these.
#ifdef _WIN32
#include "platform/windows/WindowsServices.h"
#else
#include "platform/linux/LinuxServices.h"
#endif

namespace ver2 {

#ifdef _WIN32
using SystemServices = WindowsServices;
#else
using SystemServices = LinuxServices;
#endif

}  // namespace ver2
