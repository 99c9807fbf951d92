// SPDX-License-Identifier: Apache-2.0
// `ver2 gui`'s backend agrees with `ver2 run` and `ver2 show` on non-ASCII directories, every
// encoding of the installation's files and every kind of broken picture.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "composition/headless/HeadlessBackend.h"
#include "composition/qt/Ver2WidgetOptions.h"
#include "panel/Ver2.h"
#include "platform/headless/HeadlessServices.h"
#include "platform/qt/QtToolkit.h"
#include "support/Layout.h"
#include "tests/TextScenes.h"

namespace ver2::test {
namespace {

using namespace scenes;

// A panel in the Qt backend, driven by the host calls the scripts make.
struct QtHost {
    // Declared before the widget because the widget's options hold a pointer to it: members are
    // destroyed in reverse order, so the recorder outlives the widget.
    RecordingMessageBox reports;
    std::unique_ptr<ProjectVer2Widget> widget;

    // Clears this thread's layout variables first, so that factors left by an earlier host cannot
    // leak into this one, and fixes the screen at 1280 x 1024 so that the result does not depend
    // on the machine's display.
    QtHost() {
        layout() = {};
        ProjectVer2Widget::Options o;
        o.messageBox = &reports;
        o.screenPixels = QSize(1280, 1024);
        widget = std::make_unique<ProjectVer2Widget>(nullptr, o);
    }
    // Sets the directory before the two picture properties, so that they look for their files in
    // the scene, and ends with the first refresh.
    void start(const Scene& s) {
        widget->setVerzeichnis(QString::fromStdString(s.baseText()));
        widget->setBildInit(true);
        widget->setBildShow(true);
        refresh();
    }
    // Handles the pending Qt events after the read, so that a following view() sees the settled
    // widget.
    void refresh() {
        widget->setTemp(1);
        widget->setDatenLesen(true);
        QCoreApplication::processEvents();
    }
    // Taking the reports empties the recorder, so a second view holds only what was reported since
    // the first.
    View view() { return viewOfKit(widget->toolkit(), reports.take()); }
};

// Agreement alone would also pass if all three were wrong in the same way, so the values expected
// by the case are checked as well. A key absent from the view makes at() throw, which fails the
// test.
TEST(QtTextModel, GuiRunAndShowAgreeOnNonAsciiDirectoriesAndEveryFileEncoding) {
    for (const TextCase& c : textCases()) {
        Scene scene;
        c.layOut(scene);
        QtHost qt;
        qt.start(scene);
        const View gui = qt.view();
        EXPECT_EQ(gui, runVer2Run(scene)) << c.what;
        EXPECT_EQ(gui, runVer2Show(scene)) << c.what;
        for (const auto& [key, value] : c.expected) EXPECT_EQ(gui.at(key), value) << c.what;
    }
}

TEST(QtTextModel, GuiRunAndShowRefuseEveryBrokenPictureAlike) {
    const auto kinds = pictures::brokenPictures();
    // Runs one pass more than there are kinds. In the last pass, k equals kinds.size(), broken is
    // null and breakPictures sets up the directory case, which must report 75 instead of 481.
    for (std::size_t k = 0; k <= kinds.size(); ++k) {
        const pictures::Broken* broken = k < kinds.size() ? &kinds[k] : nullptr;
        const char* what = broken ? broken->what : "directory";
        Scene scene;
        Scene::write(scene.temp / "MBDiagValues.ini", valuesFile("1symbol one"));
        breakPictures(scene, broken);
        QtHost qt;
        qt.start(scene);
        const View gui = qt.view();
        EXPECT_EQ(gui, runVer2Run(scene)) << what;
        EXPECT_EQ(gui, runVer2Show(scene)) << what;
        EXPECT_NE(gui.at("reports").find(broken ? "Number:481" : "Number:75"), std::string::npos)
            << what;
    }
}

// A picture that breaks after the first refresh: both backends report it the same way and
// every element keeps the picture it had.
TEST(QtTextModel, BothBackendsKeepThePictureAnElementHadWhenTheNewOneIsBroken) {
    const auto kinds = pictures::brokenPictures();
    for (std::size_t k = 0; k <= kinds.size(); ++k) {
        const pictures::Broken* broken = k < kinds.size() ? &kinds[k] : nullptr;
        const char* what = broken ? broken->what : "directory";
        Scene scene;
        Scene::write(scene.temp / "MBDiagValues.ini", valuesFile("1symbol one", 0));
        QtHost qt;
        // The plain panel works on this backend's platform, so the backend is declared first and
        // destroyed last.
        HeadlessBackend headless;
        Ver2 plain(headless.platform());
        // Makes the same host call on the plain panel and then on the widget, and handles Qt's
        // events before the next one, so both panels go through the same sequence step by step.
        auto both = [&](const std::function<void(Ver2&)>& call, const std::function<void()>& gui) {
            call(plain);
            gui();
            QCoreApplication::processEvents();
        };
        both([&](Ver2& p) { p.setVerzeichnis(scene.baseText()); },
             [&] { qt.widget->setVerzeichnis(QString::fromStdString(scene.baseText())); });
        // One full round of host calls, run once with whole pictures and once with broken ones.
        // The directory is set only once, before the first round.
        const auto host = [&] {
            both([](Ver2& p) { p.setBildInit(true); }, [&] { qt.widget->setBildInit(true); });
            both([](Ver2& p) { p.setBildShow(true); }, [&] { qt.widget->setBildShow(true); });
            both([](Ver2& p) { p.setTemp(1); }, [&] { qt.widget->setTemp(1); });
            both([](Ver2& p) { p.setDatenLesen(true); }, [&] { qt.widget->setDatenLesen(true); });
        };
        host();
        const View before = qt.view();
        // Taking the headless reports here matches the take inside qt.view(): both recorders start
        // the second round empty.
        EXPECT_EQ(before, viewOfKit(headless.toolkit, headless.messageBox.take())) << what;

        breakPictures(scene, broken);
        Scene::write(scene.temp / "MBDiagValues.ini", valuesFile("1symbol one", 1));
        host();
        const View after = qt.view();
        EXPECT_EQ(after, viewOfKit(headless.toolkit, headless.messageBox.take())) << what;
        // Compares only the part from the first quotation mark on, so whatever stands before it
        // may differ between the rounds. An entry without a quotation mark makes substr throw,
        // which also fails the test.
        for (const char* key : {"Ver2", "InfoSym(1)", "DiagPic(2)"})
            EXPECT_EQ(after.at(key).substr(after.at(key).find('"')),
                      before.at(key).substr(before.at(key).find('"')))
                << what << " " << key;
        // Counts line ends: the second round alone must give exactly three, as the first round's
        // reports were already taken.
        EXPECT_EQ(std::count(after.at("reports").begin(), after.at("reports").end(), '\n'), 3)
            << what << after.at("reports");
    }
}

}  // namespace
}  // namespace ver2::test
