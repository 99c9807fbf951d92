// SPDX-License-Identifier: Apache-2.0
#pragma once
// A panel on the headless backend, for tests that drive it as a host does: real files in a
// temporary directory of the test's own, read through the system's services.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"
#include "support/Layout.h"
#include "tests/TestFiles.h"
#include "tests/fakes/MessageBox.h"

namespace ver2::test {

// A 1 x 1 GIF.
inline const std::string kOnePixelGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);

class PanelTest : public ::testing::Test {
  protected:
    PanelTest() : panel(std::make_unique<Ver2>(backend.platform())) { layout() = {}; }

    // The reports shown since the last call, in order.
    std::vector<std::string> reports() { return backend.messageBox.take(); }
    HeadlessToolkit& kit() { return backend.toolkit; }

    // The four message symbols of the layout width, as 1 x 1 GIFs below dir/Kastrel.
    void writeSymbols(const std::string& width = "1280") const {
        for (int n = 1; n <= 4; ++n)
            dir.write("Kastrel/KastrelVer2_Mess" + std::to_string(n) + "_" + width + ".gif",
                      kOnePixelGif);
    }
    // Every picture the layout width names: the colour and grey picture of each of the seven
    // items, and the symbols.
    void writePictures(const std::string& width = "1280") const {
        for (const char* item : {"Cab", "Fan", "Volt", "Batt", "HD", "Temp", "Accu"}) {
            dir.write(std::string("Kastrel/KastrelVer2_") + item + "_" + width + ".gif",
                      kOnePixelGif);
            dir.write(std::string("Kastrel/KastrelVer2_") + item + "Gr_" + width + ".gif",
                      kOnePixelGif);
        }
        writeSymbols(width);
    }

    HeadlessBackend backend;
    std::unique_ptr<Ver2> panel;
    TempDir dir;
};

}  // namespace ver2::test
