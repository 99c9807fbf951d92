#pragma once
// A complete headless backend: headless elements, recorded reports, a fixed screen and the
// system services (Linux or Windows). Hands out the Platform a Ver2 is created with.
#include "platform/SystemServices.h"
#include "platform/headless/HeadlessServices.h"
#include "platform/headless/HeadlessToolkit.h"

namespace ver2 {

struct HeadlessBackend {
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
