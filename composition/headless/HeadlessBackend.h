// SPDX-License-Identifier: Apache-2.0
#pragma once
// The headless composition the programs and tests use: headless elements, recorded reports,
// a fixed screen and the system's services (Linux, or Windows over Win32). Hands out the
// Platform a Ver2 is created with.
#include "platform/headless/HeadlessServices.h"
#include "platform/headless/HeadlessToolkit.h"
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

struct HeadlessBackend {
#ifdef _WIN32
    // The program's own thread enters an apartment for the scripting object; first in, last out.
    ComApartment apartment;
#endif
    HeadlessToolkit toolkit;
    RecordingMessageBox messageBox;
    FixedScreen screen;
    SystemServices services;

    Platform platform() {
        return Platform{toolkit,           messageBox,       screen,
                        services.pictures, services.files,   services.scripting,
                        services.clock,    services.profile, services.environment};
    }
};

}  // namespace ver2
