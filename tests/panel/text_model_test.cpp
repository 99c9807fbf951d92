// SPDX-License-Identifier: Apache-2.0
// End to end through the programs: `ver2 run` and `ver2 show` read non-ASCII directories,
// Temp values and drive directories, every encoding of the installation's files, and refuse
// broken pictures alike, each with the same report.
#include <gtest/gtest.h>

#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"
#include "support/Layout.h"
#include "tests/TextScenes.h"

namespace ver2::test {
namespace {

using namespace scenes;

// Checks only the keys the case names, so the view may hold further entries. A missing key ends
// this call before the end iterator is read, but the caller carries on.
void expectEntries(const View& view, const std::map<std::string, std::string>& expected,
                   const char* what) {
    for (const auto& [key, value] : expected) {
        const auto it = view.find(key);
        ASSERT_NE(it, view.end()) << what << ": no " << key;
        EXPECT_EQ(it->second, value) << what << ": " << key;
    }
}

TEST(TextModel, RunAndShowReadNonAsciiDirectoriesAndEveryFileEncodingAlike) {
    for (const TextCase& c : textCases()) {
        Scene scene;
        c.layOut(scene);
        const View run = runVer2Run(scene), show = runVer2Show(scene);
        expectEntries(run, c.expected, c.what);
        // Comparing whole views also catches a difference in an entry that the case does not list.
        EXPECT_EQ(run, show) << c.what;
    }
}

// One report per broken picture, under the routine that loaded it, in both programs.
TEST(TextModel, RunAndShowRefuseEveryBrokenPictureWithTheSameReport) {
    auto kinds = pictures::brokenPictures();
    // Runs one round more than there are broken kinds: in the last one k equals kinds.size() and
    // the null pointer selects the directory case, which expects number 75 instead of 481.
    for (std::size_t k = 0; k <= kinds.size(); ++k) {
        const pictures::Broken* broken = k < kinds.size() ? &kinds[k] : nullptr;
        const char* what = broken ? broken->what : "directory";
        Scene scene;
        Scene::write(scene.temp / "MBDiagValues.ini", valuesFile("1symbol one"));
        breakPictures(scene, broken);
        const View run = runVer2Run(scene), show = runVer2Show(scene);
        EXPECT_EQ(run, show) << what;
        const std::string description = broken ? "Number:481 Description:Invalid picture"
                                               : "Number:75 Description:Path/File access error";
        // The text fixes the order as well as the number of reports: initialising, showing, then
        // reading the values.
        EXPECT_EQ(run.at("reports"), description + " ESource:Ver2EFunction:V2 BildInit Let\n" +
                                         description + " ESource:Ver2EFunction:V2 BildShow Let\n" +
                                         description + " ESource:Ver2EFunction:V2 WerteLesen # 8\n")
            << what;
        EXPECT_EQ(run.at("Ver2"), "null") << what;
        // The view writes the number in decimal, so 0xC0C0C0 is expected as 12632256. DiagPic(2)
        // ends up without a picture while DiagPic(3) still gets its own, so one refused picture
        // does not stop the next.
        EXPECT_EQ(run.at("DiagPic(2)"), std::to_string(0xC0C0C0) + " null") << what;
        EXPECT_EQ(run.at("DiagPic(3)"), std::to_string(0xC0C0C0) + " \"" + scene.baseText() +
                                            "Kastrel\\KastrelVer2_Volt_1280.gif\"")
            << what;
    }
}

// A picture that breaks later leaves every element with the picture it had.
TEST(TextModel, AnElementKeepsItsPictureWhenTheNewOneIsBroken) {
    // Puts the shared layout back to its defaults, so nothing set earlier in the process affects
    // this test.
    layout() = {};
    Scene scene;
    Scene::write(scene.temp / "MBDiagValues.ini", valuesFile("1symbol one", 0));
    HeadlessBackend backend;
    Ver2 panel(backend.platform());
    panel.setVerzeichnis(scene.baseText());
    panel.setBildInit(true);
    panel.setBildShow(true);
    panel.setTemp(1);
    panel.setDatenLesen(true);
    // The first pass must be free of reports, so that the three counted later belong to the broken
    // pictures.
    ASSERT_TRUE(backend.messageBox.take().empty());
    const View before = viewOfKit(backend.toolkit, {});

    const auto broken = pictures::brokenPictures();
    breakPictures(scene, &broken[0]);
    // The values change along with the pictures, so an unchanged view below cannot come from
    // unchanged input.
    Scene::write(scene.temp / "MBDiagValues.ini", valuesFile("1symbol one", 1));
    panel.setBildInit(true);
    panel.setBildShow(true);
    panel.setDatenLesen(true);
    EXPECT_EQ(backend.messageBox.take().size(), 3u);
    const View after = viewOfKit(backend.toolkit, {});
    EXPECT_EQ(after.at("Ver2"), before.at("Ver2"));
    EXPECT_EQ(after.at("InfoSym(1)"), before.at("InfoSym(1)"));
    EXPECT_EQ(after.at("DiagPic(2)"), before.at("DiagPic(2)"));  // still the grey picture
    // Without a real picture beforehand, the equality above would also hold for an element that
    // never had one.
    EXPECT_NE(before.at("DiagPic(2)").find("FanGr_1280"), std::string::npos);
    // The panel's own field must keep the old picture too, not just the element on the screen.
    EXPECT_EQ(panel.fields().SymbolBild[1]->path,
              scene.baseText() + "Kastrel\\KastrelVer2_Mess1_1280.gif");
}

}  // namespace
}  // namespace ver2::test
