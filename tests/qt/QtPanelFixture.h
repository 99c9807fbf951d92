// SPDX-License-Identifier: Apache-2.0
#pragma once
// A panel in a Ver2Widget on the offscreen platform, with a picture set and a values file of
// the test's own in a temporary directory, and reports recorded instead of shown.
#include <gtest/gtest.h>

#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "composition/qt/Ver2WidgetOptions.h"
#include "platform/headless/HeadlessServices.h"
#include "platform/qt/QtToolkit.h"
#include "tests/TestFiles.h"

namespace ver2::test {

// Colours of the test's pictures.
inline const QColor kBackground(20, 40, 70);
inline const QColor kColourPicture(30, 90, 200);
inline const QColor kGreyPicture(90, 90, 90);
inline const QColor kSymbol(200, 30, 30);
inline const QColor kLightGrey(192, 192, 192);
inline constexpr int kPictureMargin = 8;  // transparent edge of the status pictures, pixels

// Writes every picture the panel names, for both layout widths, below base/Kastrel.
void writePictureSet(const TempDir& base);

class QtPanelTest : public ::testing::Test {
  protected:
    QtPanelTest();
    ~QtPanelTest() override;

    // A panel laid out for a screen of the given pixels (1280 x 1024 is the large layout).
    ProjectVer2Widget& makePanel(QSize screen = QSize(1280, 1024));
    // The host's first calls: Verzeichnis, BildInit, BildShow, then Temp and DatenLesen.
    void start(Ver2Widget& w, int16_t cabinet = 1);
    void refresh(Ver2Widget& w, int16_t cabinet = 1);

    // The values file: item statuses 2..7 (keys in the file's order), charge, messages.
    struct Values {
        int fans = 1, voltage = 1, cmos = 1, disk = 1, temp = 1, ups = 1, charge = 100;
        std::vector<std::string> messages;  // each with its symbol digit first
    };
    void writeValues(const Values& v);

    TempDir base, temp;
    RecordingMessageBox reports;
    std::unique_ptr<ScopedEnv> tempEnv;
    std::unique_ptr<ProjectVer2Widget> widget;
};

}  // namespace ver2::test
