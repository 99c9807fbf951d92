#pragma once
// The headless composition the programs and tests use: headless elements, recorded reports,
// a fixed screen and the Linux services. Hands out the Platform a Ver2 is created with.
#include "platform/headless/HeadlessServices.h"
#include "platform/headless/HeadlessToolkit.h"
#include "platform/linux/LinuxServices.h"

namespace ver2 {

struct HeadlessBackend {
    HeadlessToolkit toolkit;
    RecordingMessageBox messageBox;
    FixedScreen screen;
    LinuxServices services;

    Platform platform() {
        return Platform{toolkit,           messageBox,       screen,
                        services.pictures, services.files,   services.scripting,
                        services.clock,    services.profile, services.environment};
    }
};

}  // namespace ver2
