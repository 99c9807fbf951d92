// SPDX-License-Identifier: Apache-2.0
// The initialisation on real files: the sample installation and pictures written as bytes.
#include "tests/PanelFixture.h"

namespace ver2::test {

namespace {

// VER2_SOURCE_DIR is a macro set by the build, so the samples are found whatever the working
// directory is.
const std::string kExamples = std::string(VER2_SOURCE_DIR) + "/examples/";

// Initialises the panel against real directories. The environment variables that would steer it
// are taken away for the life of each test, so settings of the machine do not change the captions
// or the path of the values file.
class InstalledPanel : public PanelTest {
  protected:
    std::string caption(int i) { return kit().label("VersionText", i)->caption; }
    ScopedEnv noServicePackDir{"SERVICEPACKDIR", nullptr};
    ScopedEnv noTemp{"Temp", nullptr};
    // Both spellings are covered because names of environment variables are case-sensitive on some
    // platforms.
    ScopedEnv noTempUpper{"TEMP", nullptr};
};

}  // namespace

TEST_F(InstalledPanel, SampleInstallationGivesTheVersionAndServicePackCaptions) {
    // Gives the directory that stands for drive C; it must be set before setBildInit(), which
    // reads the inventory and the installer's index there.
    ScopedEnv driveC("VER2_DRIVE_C", (kExamples + "drive-c").c_str());
    panel->setVerzeichnis(kExamples + "install/");
    panel->setBildInit(true);

    EXPECT_EQ(caption(1), "Version 3.4");
    EXPECT_EQ(caption(2), "Service Pack 2.1 (4)");
    EXPECT_EQ(panel->fields().WerteDatei, "\\MBDiagValues.ini");
    // The sample links the project's picture set: every symbol loads, nothing is reported.
    EXPECT_TRUE(reports().empty());
    for (int n = 1; n <= 4; ++n) {
        ASSERT_NE(panel->fields().SymbolBild[n], nullptr) << n;
        // The path is kept as joined, with the slashes of the base and the backslash of the name.
        EXPECT_EQ(
            panel->fields().SymbolBild[n]->path,
            kExamples + "install/Kastrel\\KastrelVer2_Mess" + std::to_string(n) + "_1280.gif");
    }
}

TEST_F(InstalledPanel, InventoryWithWindowsLineEndsAndAnInstallerDirectoryInOtherCase) {
    // The XP line must not count, so 3.1 and not 9.9 is expected, and the carriage return at the
    // line end must not get into the caption.
    dir.write("c/Software.txt",
              "Service Pack XP (Version: 9.9)\r\nKastrel Service Pack 3 (Version: 3.1)\r\n");
    dir.write("c/servicepacks/installsp.ini", "[ServicePack]\r\nSPIndex=12\r\n");
    ScopedEnv driveC("VER2_DRIVE_C", (dir.str() + "/c").c_str());
    panel->setBildInit(true);

    // No base and no parameter file are given, so the caption the label already had stays.
    EXPECT_EQ(caption(1), "Version 2.0");
    EXPECT_EQ(caption(2), "Service Pack 3.1 (12)");
}

TEST_F(InstalledPanel, InventoryThatIsADirectoryIsNotScanned) {
    // Writing a file below it makes Software.txt a directory. If the text inside were read, the
    // caption would show 2.1.
    dir.write("c/Software.txt/readme", "Service Pack 2 (Version: 2.1)\n");
    ScopedEnv driveC("VER2_DRIVE_C", (dir.str() + "/c").c_str());
    // Points to a directory that was not created, so no index is appended either.
    ScopedEnv spDir("SERVICEPACKDIR", (dir.str() + "/none").c_str());
    panel->setBildInit(true);
    EXPECT_EQ(caption(2), "Service Pack 0.0");
}

TEST_F(InstalledPanel, SymbolPicturesAreLoadedFromTheBaseForTheLayoutWidth) {
    writeSymbols("800");
    // Must come after writeSymbols(), whose second picture it replaces with bytes that are no
    // picture.
    dir.write("Kastrel/KastrelVer2_Mess2_800.gif", "not a picture");
    backend.screen.set(1024, 768);
    panel->setVerzeichnis(dir.str() + "/");
    panel->setBildInit(true);

    const auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    // A file that exists but holds no picture gives 481, unlike a missing file, which gives 53.
    EXPECT_TRUE(reportIs(r[0], 481, "V2 BildInit Let")) << r[0];
    const Ver2Fields& f = panel->fields();
    ASSERT_NE(f.SymbolBild[0], nullptr);
    EXPECT_TRUE(f.SymbolBild[0]->isEmpty());
    EXPECT_EQ(f.SymbolBild[2], nullptr);
    // The broken second symbol does not stop the third and fourth from loading.
    for (int n : {1, 3, 4}) {
        ASSERT_NE(f.SymbolBild[n], nullptr) << n;
        EXPECT_EQ(f.SymbolBild[n]->path,
                  dir.str() + "/Kastrel\\KastrelVer2_Mess" + std::to_string(n) + "_800.gif");
    }
    EXPECT_EQ(f.BildGrau[7], dir.str() + "/Kastrel\\KastrelVer2_AccuGr_800.gif");
}

}  // namespace ver2::test
