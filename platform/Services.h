// SPDX-License-Identifier: Apache-2.0
#pragma once
// Everything a panel reaches outside itself: the display (Toolkit.h), pictures (Picture.h) and
// one header per service beside this one, each with its contract. Texts are UTF-8 at these
// interfaces; implementations convert to the single-byte code page where they touch the system.
// Paths are given as the panel builds them (Windows style) and mapped to native paths by the
// implementation.
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Screen.h"
#include "platform/Scripting.h"

namespace ver2 {

// The services handed over when a panel is created. They are owned by whoever composes the
// panel and outlive it.
struct Platform {
    class Toolkit& toolkit;
    MessageBox& messageBox;
    Screen& screen;
    class PictureLoader& pictures;
    Files& files;
    Scripting& scripting;
    Clock& clock;
    Profile& profile;
    Environment& environment;
};

}  // namespace ver2
