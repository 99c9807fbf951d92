// SPDX-License-Identifier: Apache-2.0
#pragma once
// A panel on the headless toolkit and the fakes of every service, for tests that choose each
// answer of the platform: exact times, failures, file contents.
// As it starts: the layout variables are empty; the screen is 1280 x 1024 at 15 twips per
// pixel; Temp is "C:\Temp"; the clock stands at kNow and the values file was modified a minute
// before (fresh); every picture loads (pictures.onlyPresent for a machine without picture
// files); the profile has no entries and the values file no messages.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panel/Ver2.h"
#include "platform/headless/HeadlessToolkit.h"
#include "support/Layout.h"
#include "tests/fakes/Clock.h"
#include "tests/fakes/Environment.h"
#include "tests/fakes/Files.h"
#include "tests/fakes/MessageBox.h"
#include "tests/fakes/Picture.h"
#include "tests/fakes/Profile.h"
#include "tests/fakes/Screen.h"
#include "tests/fakes/Scripting.h"

namespace ver2::test {

class FakePanelTest : public ::testing::Test {
  protected:
    static constexpr DateTime kNow{45000LL * 86400 * kSecond};  // a day in 2023

    FakePanelTest() {
        layout() = {};
        clock.t = kNow;
        scripting.modified = {kNow.micros - kMinute};
        environment.values["Temp"] = "C:\\Temp";
        panel = std::make_unique<Ver2>(
            Platform{kit, box, screen, pictures, files, scripting, clock, profile, environment});
    }

    // ---- initialisation
    void bildInit(bool value = true) { panel->setBildInit(value); }
    // Initialises the panel and forgets what that wrote, drew, loaded and reported.
    void init() {
        bildInit();
        box.take();
        kit.takeWrites();
        kit.takeDraws();
        pictures.loads.clear();
    }
    // Makes the four message symbols of both layouts present below `base`.
    void symbolsPresent(const std::string& base = "") {
        for (const char* w : {"800", "1280"})
            for (int n = 1; n <= 4; ++n)
                pictures.present.insert(base + "Kastrel\\KastrelVer2_Mess" + std::to_string(n) +
                                        "_" + w + ".gif");
    }

    // ---- refresh
    void refresh() { panel->setDatenLesen(true); }
    // Ages the values file to `micros` before kNow.
    void age(int64_t micros) { scripting.modified = {kNow.micros - micros}; }
    // A write by the monitoring service: new entries, archive flag set.
    void write(std::map<std::string, std::string> values) {
        profile.values = std::move(values);
        files.attributes |= attr::Archive;
    }
    // A write of `count` messages "<prefix><n>" (the prefix's first character is the symbol).
    void messages(int count, const std::string& prefix = "1Msg ") {
        profile.values["NO_OF_MESSAGES"] = std::to_string(count);
        for (int n = 1; n <= count; ++n)
            profile.values["MESSAGE_" + std::to_string(n)] = prefix + std::to_string(n);
        files.attributes |= attr::Archive;
    }

    // ---- what the panel shows
    std::vector<std::string> reports() { return box.take(); }
    const Ver2Fields& f() const { return panel->fields(); }
    HeadlessPictureBox& pic(int i) { return *kit.pictureBox(i); }
    HeadlessLabel& label(const std::string& name, int i = 0) { return *kit.label(name, i); }
    HeadlessLabel& row(int r) { return label("InfoText", r); }
    HeadlessImage& sym(int r) { return *kit.image("InfoSym", r); }
    HeadlessScrollBar& bar() { return *kit.scrollBar; }
    // The captions of the eight rows, "-" for a hidden one.
    std::vector<std::string> shownRows() {
        std::vector<std::string> out;
        for (int r = 1; r <= 8; ++r) out.push_back(row(r).visible ? row(r).caption : "-");
        return out;
    }

    HeadlessToolkit kit;
    RecordingMessageBox box;
    FakeScreen screen;
    FakePictures pictures;
    FakeFiles files;
    FakeScripting scripting;
    FakeClock clock;
    FakeProfile profile;
    FakeEnvironment environment;
    std::unique_ptr<Ver2> panel;
};

}  // namespace ver2::test
