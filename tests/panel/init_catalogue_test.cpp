// SPDX-License-Identifier: Apache-2.0
#include "tests/fakes/FakePanel.h"

namespace ver2::test {

namespace {

// No picture file exists but the ones a test makes present.
class Catalogue : public FakePanelTest {
  protected:
    Catalogue() { pictures.onlyPresent = true; }
};

// In the order of the panel's picture fields, which count from 1: kItems[0], "Cab", belongs to
// BildFarbig[1] and BildGrau[1].
constexpr const char* kItems[7] = {"Cab", "Fan", "Volt", "Batt", "HD", "Temp", "Accu"};

}  // namespace

// Checks the names built from base, item and layout width. The coloured and grey pictures are only
// named here, while the symbols are loaded as well.
TEST_F(Catalogue, NamesEveryStatusPictureAndSymbolForTheLayoutWidth) {
    struct Case {
        float widthPixels, heightPixels;
        const char* width;
    };
    for (const Case& c : {Case{1280, 1024, "1280"}, Case{800, 600, "800"}}) {
        SCOPED_TRACE(c.width);
        // Screen, base and present files have to be in place before bildInit(), which derives
        // names and loads from them.
        screen.pixels(c.widthPixels, c.heightPixels);
        panel->setVerzeichnis("C:\\Panel\\");
        symbolsPresent("C:\\Panel\\");
        // Forgets the loads of the previous width, so the comparison below sees one initialisation
        // only.
        pictures.loads.clear();
        bildInit();

        const Ver2Fields& f = panel->fields();
        for (int n = 1; n <= 7; ++n) {
            const std::string item = kItems[n - 1];
            EXPECT_EQ(f.BildFarbig[n],
                      "C:\\Panel\\Kastrel\\KastrelVer2_" + item + "_" + c.width + ".gif");
            EXPECT_EQ(f.BildGrau[n],
                      "C:\\Panel\\Kastrel\\KastrelVer2_" + item + "Gr_" + c.width + ".gif");
        }
        // There are seven items; the remaining slots must stay empty rather than get a name
        // without an item.
        for (int n = 8; n <= 10; ++n) {
            EXPECT_EQ(f.BildFarbig[n], "");
            EXPECT_EQ(f.BildGrau[n], "");
        }
        // Only the symbols are loaded, the empty picture first.
        std::vector<std::string> loads{""};
        // With the empty picture at position 0, loads[n] is also the path expected in
        // SymbolBild[n]. The comparison covers the order and rules out further loads.
        for (int n = 1; n <= 4; ++n)
            loads.push_back("C:\\Panel\\Kastrel\\KastrelVer2_Mess" + std::to_string(n) + "_" +
                            c.width + ".gif");
        EXPECT_EQ(pictures.loads, loads);
        ASSERT_NE(f.SymbolBild[0], nullptr);
        EXPECT_TRUE(f.SymbolBild[0]->isEmpty());
        for (int n = 1; n <= 4; ++n) {
            ASSERT_NE(f.SymbolBild[n], nullptr);
            EXPECT_EQ(f.SymbolBild[n]->path, loads[static_cast<std::size_t>(n)]);
        }
        EXPECT_TRUE(reports().empty());
    }
}

TEST_F(Catalogue, WithoutVerzeichnisNamesAreRelativeAndABaseWithoutBackslashIsJoinedDirectly) {
    bildInit();
    EXPECT_EQ(panel->fields().BildFarbig[2], "Kastrel\\KastrelVer2_Fan_1280.gif");
    EXPECT_EQ(panel->fields().BildGrau[7], "Kastrel\\KastrelVer2_AccuGr_1280.gif");
    // No symbol file is present in this test, so the initialisation reports them; only the names
    // matter here.
    reports();

    panel->setVerzeichnis("D:\\Base");
    bildInit();
    // The base is put in front as it stands: "D:\Base" and "Kastrel\..." give
    // "D:\BaseKastrel\...".
    EXPECT_EQ(panel->fields().BildFarbig[1], "D:\\BaseKastrel\\KastrelVer2_Cab_1280.gif");
}

// Each missing symbol is reported on its own and does not keep the next from being tried. The
// empty picture in slot 0 needs no file, and ErstesLesen is set in spite of the failures.
TEST_F(Catalogue, FourMissingSymbolsGiveFourReportsAndNoPictures) {
    bildInit();

    const auto r = reports();
    ASSERT_EQ(r.size(), 4u);
    for (const std::string& text : r)
        EXPECT_EQ(text,
                  "Number:53 Description:File not found ESource:Ver2EFunction:V2 BildInit Let");
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(panel->fields().SymbolBild[n], nullptr) << n;
    ASSERT_NE(panel->fields().SymbolBild[0], nullptr);
    EXPECT_TRUE(panel->fields().ErstesLesen);
}

TEST_F(Catalogue, SymbolThatCannotBeLoadedAgainKeepsThePictureOfTheLastInitialisation) {
    symbolsPresent();
    bildInit();
    // Kept to compare with after the second run: a failed load must leave the slot alone, not
    // clear it.
    const Picture first3 = panel->fields().SymbolBild[3];
    ASSERT_NE(first3, nullptr);

    pictures.present.erase("Kastrel\\KastrelVer2_Mess3_1280.gif");
    bildInit();

    const auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(reportIs(r[0], 53, "V2 BildInit Let"));
    EXPECT_EQ(panel->fields().SymbolBild[3], first3);
    // The symbol after the failing one is still there.
    EXPECT_NE(panel->fields().SymbolBild[4], nullptr);
}

}  // namespace ver2::test
