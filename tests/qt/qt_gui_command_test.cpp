// SPDX-License-Identifier: Apache-2.0
// `ver2 gui` renders the panel without a display, for the screen size asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <string>

#include "app/GuiCommand.h"
#include "app/GuiReportBox.h"
#include "composition/qt/Ver2WidgetOptions.h"
#include "tests/TestFiles.h"
#include "tests/qt/BoxCloser.h"

namespace ver2::test {
namespace {

// Runs the program as an operator would on a machine without a display; returns its exit code.
int runVer2(const std::string& arguments, const std::string& output) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                shellQuoted(VER2_BIN_DIR "/ver2") + " " + arguments + " >" +
                                shellQuoted(output) + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GuiCommandTest, HeadlessScreenshotFollowsTheScreenSizeAskedFor) {
    TempDir dir;
    struct Case {
        const char* screen;
        QSize panel;
    };
    for (const Case& c : {Case{"", {1280, 765}}, Case{"--screen 800x600", {800, 448}},
                          Case{"--screen 1024x768", {800, 448}}}) {
        const std::string png = dir.str() + "/panel.png";
        const std::string out = dir.str() + "/out.txt";
        ASSERT_EQ(
            runVer2("gui " + std::string(c.screen) + " --screenshot " + shellQuoted(png), out), 0)
            << slurp(out);
        EXPECT_NE(slurp(out).find(png), std::string::npos) << "says where the picture went";
        EXPECT_EQ(QImage(QString::fromStdString(png)).size(), c.panel) << c.screen;
    }
}

TEST(GuiCommandTest, BadUsageGetsOneClearLineAndAFailingExitCode) {
    TempDir dir;
    const std::string out = dir.str() + "/out.txt";
    EXPECT_EQ(runVer2("gui --screen 800by600", out), 2);
    EXPECT_NE(slurp(out).find("WIDTHxHEIGHT"), std::string::npos) << slurp(out);
    EXPECT_EQ(runVer2("gui --screenshot " + shellQuoted(dir.str() + "/no/such/dir/p.png"), out), 1);
    EXPECT_NE(slurp(out).find("cannot write"), std::string::npos) << slurp(out);
}

TEST(GuiCommandTest, ScreenshotInsideARunningApplicationUsesTheAskedScreenSize) {
    TempDir dir;
    GuiOptions o;
    o.screenWidth = 800;
    o.screenHeight = 600;
    std::string error;
    ASSERT_TRUE(writeScreenshot(o, dir.str() + "/p.png", error)) << error;
    EXPECT_EQ(QImage(QString::fromStdString(dir.str() + "/p.png")).size(), QSize(800, 448));
}

TEST(GuiCommandTest, ScreenSizesParseOnlyAsWidthTimesHeight) {
    int w = 0, h = 0;
    EXPECT_TRUE(parseScreenSize("1280x1024", w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    for (const char* bad :
         {"", "800", "x600", "800x", "800x600x2", "-800x600", "0x600", "80 0x600"})
        EXPECT_FALSE(parseScreenSize(bad, w, h)) << bad;
}

// Closing the window while a report box is open: the box stays until the operator closes
// it, no further box of that refresh (nor of a held-back one) opens, and the program ends.
TEST(GuiReportBoxTest, ClosingTheWindowDuringAReportEndsTheProgramAfterThatBox) {
    int ended = 0;
    GuiReportBox reports([&] { ++ended; });
    ProjectVer2Widget::Options o;
    o.messageBox = &reports;
    ProjectVer2Widget w(nullptr, o);
    ClosingWatch watch(w, [&] { reports.windowClosed(); });
    w.show();
    int endedWhileOpen = -1;
    BoxCloser closer({[&] {
        EXPECT_TRUE(reports.open());
        // Modal to no window, so the window's close button reaches the window.
        const QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget(), nullptr);
        w.close();              // the operator closes the window
        w.setDatenLesen(true);  // a refresh arriving meanwhile is held back
        endedWhileOpen = ended;
    }});
    w.setBildShow(true);  // no pictures here: reported, twice with the held-back refresh
    EXPECT_EQ(closer.texts.size(), 1u) << "no box after the one open at the close";
    EXPECT_TRUE(closer.iconless[0]);
    EXPECT_EQ(endedWhileOpen, 0) << "the open box is closed by the operator, not by the end";
    EXPECT_EQ(ended, 1);
}

// Without a box open, closing the window ends the program at once.
TEST(GuiReportBoxTest, ClosingTheWindowWithoutABoxEndsTheProgramAtOnce) {
    int ended = 0;
    GuiReportBox reports([&] { ++ended; });
    QWidget window;
    ClosingWatch watch(window, [&] { reports.windowClosed(); });
    window.show();
    window.close();
    EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace ver2::test
