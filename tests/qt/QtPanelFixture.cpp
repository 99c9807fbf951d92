// SPDX-License-Identifier: Apache-2.0
#include "tests/qt/QtPanelFixture.h"

#include <QCoreApplication>
#include <chrono>

#include "support/Layout.h"
#include "tests/qt/QtTestFiles.h"

namespace ver2::test {

// Prepares the files a panel test needs and drives the panel as its host would. The fixture's
// constructor writes the picture set into base and points the Temp variable at a second directory,
// where writeValues puts the values file. A test makes a panel, writes values, then calls start,
// which ends in refresh; later changes need writeValues followed by another refresh.
void writePictureSet(const TempDir& base) {
    static const char* const kItems[] = {"Cab", "Fan", "Volt", "Batt", "HD", "Temp", "Accu"};
    struct Width {
        const char* text;
        QSize status, symbol, background;
    };
    const Width widths[] = {{"1280", {105, 105}, {33, 33}, {1280, 765}},
                            {"800", {65, 61}, {21, 21}, {800, 448}}};
    const std::string dir = base.str() + "/Kastrel/";
    std::filesystem::create_directories(dir);
    for (const Width& w : widths) {
        for (const char* item : kItems) {
            writeGif(dir + "KastrelVer2_" + item + "_" + w.text + ".gif",
                     framedPicture(w.status, kColourPicture, kPictureMargin));
            writeGif(dir + "KastrelVer2_" + item + "Gr_" + w.text + ".gif",
                     framedPicture(w.status, kGreyPicture, kPictureMargin));
        }
        for (int n = 1; n <= 4; ++n)
            writeGif(dir + "KastrelVer2_Mess" + std::to_string(n) + "_" + w.text + ".gif",
                     framedPicture(w.symbol, kSymbol, 3));
        QImage bg(w.background, QImage::Format_RGB32);
        bg.fill(kBackground);
        bg.save(QString::fromStdString(dir + "KastrelVer2_" + w.text + ".bmp"), "BMP");
    }
}

// The members' order matters: temp is declared before tempEnv, so its path exists here, and
// widget, declared last, is destroyed first, while the directories still exist.
QtPanelTest::QtPanelTest() : tempEnv(std::make_unique<ScopedEnv>("Temp", temp.str().c_str())) {
    // Resets the layout, so that a test does not begin with sizes an earlier panel left there.
    layout() = {};
    writePictureSet(base);
}

QtPanelTest::~QtPanelTest() = default;

ProjectVer2Widget& QtPanelTest::makePanel(QSize screen) {
    ProjectVer2Widget::Options o;
    o.messageBox = &reports;
    o.screenPixels = screen;
    // The new panel is built before the old one is destroyed; a reference from an earlier
    // makePanel call is dead afterwards.
    widget = std::make_unique<ProjectVer2Widget>(nullptr, o);
    return *widget;
}

void QtPanelTest::start(Ver2Widget& w, int16_t cabinet) {
    w.setVerzeichnis(QString::fromStdString(base.str() + "/"));
    w.setBildInit(true);
    w.setBildShow(true);
    refresh(w, cabinet);
}

void QtPanelTest::refresh(Ver2Widget& w, int16_t cabinet) {
    w.setTemp(cabinet);
    w.setDatenLesen(true);
    // Lets events queued by the calls above run before the test looks at the widget.
    QCoreApplication::processEvents();
}

void QtPanelTest::writeValues(const Values& v) {
    std::string ini = "[MB_DIAG_CURRENT]\r\n";
    const std::pair<const char*, int> keys[] = {{"IPC_FANS", v.fans},
                                                {"IPC_VOLTAGE", v.voltage},
                                                {"IPC_CMOS_BAT", v.cmos},
                                                {"IPC_HARDDISK", v.disk},
                                                {"IPC_TEMP", v.temp},
                                                {"UPS_WORKING", v.ups},
                                                {"UPS_STATE_OF_CHARGE", v.charge}};
    for (auto [key, value] : keys) ini += std::string(key) + "=" + std::to_string(value) + "\r\n";
    ini += "NO_OF_MESSAGES=" + std::to_string(v.messages.size()) + "\r\n";
    // Keys count from 1: the messages {"1A", "2B"} give NO_OF_MESSAGES=2, MESSAGE_1=1A and
    // MESSAGE_2=2B.
    for (std::size_t n = 0; n < v.messages.size(); ++n)
        ini += "MESSAGE_" + std::to_string(n + 1) + "=" + v.messages[n] + "\r\n";
    temp.write("MBDiagValues.ini", ini);
}

}  // namespace ver2::test
