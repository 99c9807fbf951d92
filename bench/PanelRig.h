// SPDX-License-Identifier: Apache-2.0
#pragma once
// A headless panel set up as a host sets it up, for the benchmarks. The profile calls, picture
// loads, text files opened and reports shown are counted on their way through the platform by
// the counting stand-ins the tests share (tests/fakes/Counting.h), so a benchmark can tell what
// a refresh touched besides the display.
#include <filesystem>
#include <memory>
#include <string>

#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"
#include "tests/fakes/Counting.h"

namespace ver2::bench {

using test::CountingFiles;
using test::CountingMessageBox;
using test::CountingPictures;
using test::CountingProfile;
using test::Touches;

struct RigOptions {
    std::string base;                 // Verzeichnis, with its trailing separator
    std::filesystem::path valuesDir;  // the directory "Temp" names
    float screenWidth = 1280, screenHeight = 1024;
    bool setUp = true;  // BildInit, BildShow and the first refresh; otherwise only Verzeichnis
};

class PanelRig {
  public:
    explicit PanelRig(const RigOptions& options);

    // The host's refresh: Temp, then DatenLesen.
    void refresh(int16_t cabinet = 1) {
        panel->setTemp(cabinet);
        panel->setDatenLesen(true);
    }
    // The initialisation as a host starts it.
    void initialise() { panel->setBildInit(true); }

    HeadlessBackend backend;
    Touches touches;
    CountingProfile profile{backend.services.profile, touches};
    CountingPictures pictures{backend.services.pictures, touches};
    CountingFiles files{backend.services.files, touches};
    CountingMessageBox messageBox{touches};
    std::unique_ptr<Ver2> panel;
};

}  // namespace ver2::bench
