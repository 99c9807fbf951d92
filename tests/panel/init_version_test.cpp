// SPDX-License-Identifier: Apache-2.0
#include "tests/fakes/FakePanel.h"

namespace ver2::test {

namespace {

constexpr const char* kInventory = "c:\\Software.txt";
constexpr const char* kInstaller = "C:\\ServicePacks\\InstallSP.ini";

// Feeds the initialisation with a fake inventory and fake ini entries and reads the two captions
// it produces. Symbol pictures are present, so a report in these tests comes from the version
// steps.
class VersionLabel : public FakePanelTest {
  protected:
    VersionLabel() {
        pictures.onlyPresent = true;
        symbolsPresent();
    }
    // Assigning the lines also creates the file's entry; a test that does not call this has no
    // inventory.
    void inventory(std::vector<std::string> lines) { files.files[kInventory].lines = lines; }
    void index(const std::string& file, const std::string& value) {
        // Entries are found by file, section and key together, so an index stored for one
        // installer directory is not seen for another.
        profile.entries[{file, "ServicePack", "SPIndex"}] = value;
    }
    std::string version() { return label("VersionText", 1).caption; }
    std::string servicePack() { return label("VersionText", 2).caption; }
};

}  // namespace

struct CaptionCase {
    const char* name;
    std::vector<std::string> inventory;  // empty: no inventory file
    // A null pointer leaves the entry out, while "" stores an empty one. Both give a caption
    // without an index.
    const char* index;                   // nullptr: no installer's entry
    const char* caption;
};

// Joins the fixture with the parameter interface, so each case runs as a test of its own on a
// fresh panel.
class ServicePackCaption : public VersionLabel,
                           public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(ServicePackCaption, ComesFromTheLastInventoryLineAndTheInstallersIndex) {
    const CaptionCase& c = GetParam();
    // An empty list must not be passed on, since that would create an inventory without lines
    // instead of none.
    if (!c.inventory.empty()) inventory(c.inventory);
    if (c.index) index(kInstaller, c.index);
    bildInit();
    EXPECT_EQ(servicePack(), c.caption);
    EXPECT_TRUE(reports().empty());
}

// The caption starts from 0.0, and the last usable line replaces it. In these cases the version
// runs from behind "Version: " to the last closing parenthesis: "2.1 (7))" gives "2.1 (7)", which
// has its index already and gets no second one. Otherwise an index is joined as " (4)", which
// explains the two spaces when the version is empty. The function at the end supplies the test
// names, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ServicePackCaption,
    ::testing::Values(
        CaptionCase{"NoInventoryNoIndex", {}, nullptr, "Service Pack 0.0"},
        CaptionCase{"NoInventoryEmptyIndex", {}, "", "Service Pack 0.0"},
        CaptionCase{"NoInventoryIndex4", {}, "4", "Service Pack 0.0 (4)"},
        CaptionCase{
            "NoServicePackLineIndex4", {"Office 2000", "Drivers 1.2"}, "4", "Service Pack 0.0 (4)"},
        CaptionCase{
            "VersionNoIndex", {"Service Pack 2 (Version: 2.1)"}, nullptr, "Service Pack 2.1"},
        CaptionCase{
            "VersionIndex4", {"Service Pack 2 (Version: 2.1)"}, "4", "Service Pack 2.1 (4)"},
        CaptionCase{"VersionWithOwnIndexIsNotLookedUp",
                    {"Service Pack 2 (Version: 2.1 (7))"},
                    "4",
                    "Service Pack 2.1 (7)"},
        CaptionCase{"ServicePackXpNeverCounts",
                    {"Service Pack 2 (Version: 2.1)", "Windows Service Pack XP (Version: 9.9)"},
                    nullptr,
                    "Service Pack 2.1"},
        CaptionCase{"LowerCaseDoesNotCount",
                    {"service pack 3 (Version: 3.0)"},
                    nullptr,
                    "Service Pack 0.0"},
        CaptionCase{"LaterLineWins",
                    {"Service Pack 1 (Version: 1.0)", "Tools", "Service Pack 2 (Version: 2.1)"},
                    nullptr,
                    "Service Pack 2.1"},
        CaptionCase{"CloseRightAfterMarkerGivesEmpty",
                    {"Service Pack 2 (Version: )"},
                    nullptr,
                    "Service Pack "},
        CaptionCase{"CloseRightAfterMarkerWithIndex",
                    {"Service Pack 2 (Version: )"},
                    "4",
                    "Service Pack  (4)"},
        CaptionCase{"VersionMarkerAnywhereInTheLine",
                    {"Kit (Version: 5.2) Service Pack"},
                    nullptr,
                    "Service Pack 5.2"},
        // Without "Version: " the line names no version; earlier lines still count.
        CaptionCase{"LineWithoutMarkerIsPassedOver",
                    {"Service Pack 2 (Version: 2.1)", "Service Pack 3 (Build 7)"},
                    nullptr,
                    "Service Pack 2.1"}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

TEST_F(VersionLabel, VersionLineComesFromTheParameterFileOrStays) {
    bildInit();
    // No parameter entry exists yet, so this is the text the label had before.
    EXPECT_EQ(version(), "Version 2.0");
    // The parameter file is the first ini file asked for in an initialisation.
    EXPECT_EQ(profile.lookups.front(), "Parameter\\Program.ini");  // relative without a base

    panel->setVerzeichnis("C:\\Panel\\");
    // The base also applies to the symbols. Without these files under the new base, the final
    // check for no reports would fail.
    symbolsPresent("C:\\Panel\\");
    profile.entries[{"C:\\Panel\\Parameter\\Program.ini", "Project", "Version"}] = "3.4";
    bildInit();
    EXPECT_EQ(version(), "Version 3.4");

    // A key that is empty later leaves the caption of the last initialisation.
    profile.entries[{"C:\\Panel\\Parameter\\Program.ini", "Project", "Version"}] = "";
    bildInit();
    EXPECT_EQ(version(), "Version 3.4");
    EXPECT_TRUE(reports().empty());
}

// The second and fourth lines have the marker but no closing parenthesis, and each gives error 5.
// The third is still read in between, and the failing fourth does not undo its 3.0.
TEST_F(VersionLabel, RestWithoutClosingParenthesisIsReportedAndTheScanGoesOn) {
    inventory({"Service Pack 1 (Version: 1.0)", "Service Pack 2 (Version: 2.1",
               "Service Pack 3 (Version: 3.0)", "Service Pack 4 (Version: 4"});
    index(kInstaller, "4");
    bildInit();

    const auto r = reports();
    ASSERT_EQ(r.size(), 2u);
    for (const std::string& text : r) EXPECT_TRUE(reportIs(text, 5, "V2 BildInit Let")) << text;
    EXPECT_EQ(servicePack(), "Service Pack 3.0 (4)");
}

TEST_F(VersionLabel, ServicePackDirFromTheEnvironmentReplacesTheDefaultEvenWhenItsFileIsMissing) {
    // Stored for the default directory, to show that it is not used as a fallback once
    // SERVICEPACKDIR is set.
    index(kInstaller, "4");
    environment.values["SERVICEPACKDIR"] = "D:\\SP";
    bildInit();
    EXPECT_EQ(servicePack(), "Service Pack 0.0");
    // The index is the last ini entry asked for, so the end of the list shows which file was
    // chosen.
    EXPECT_EQ(profile.lookups.back(), "D:\\SP\\InstallSP.ini");

    // Both files now have an index; 9 and not 4 has to appear.
    index("D:\\SP\\InstallSP.ini", "9");
    bildInit();
    EXPECT_EQ(servicePack(), "Service Pack 0.0 (9)");

    environment.values["SERVICEPACKDIR"] = "";  // empty counts as unset
    bildInit();
    EXPECT_EQ(servicePack(), "Service Pack 0.0 (4)");
    EXPECT_TRUE(reports().empty());
}

TEST_F(VersionLabel, HiddenInventoryIsNotScanned) {
    inventory({"Service Pack 2 (Version: 2.1)"});
    // The file exists but does not count as a plain one, so it must be passed over without a
    // report.
    files.files[kInventory].plain = false;
    bildInit();
    EXPECT_EQ(servicePack(), "Service Pack 0.0");
    // Distinguishes a file that was never opened from one that was opened and then ignored.
    EXPECT_EQ(files.opens, 0);
}

TEST_F(VersionLabel, InventoryThatCannotBeOpenedIsReportedOnceAndTheIndexStillCounts) {
    inventory({"Service Pack 2 (Version: 2.1)"});
    files.files[kInventory].openFails = true;
    index(kInstaller, "4");
    bildInit();

    const auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    // Error 75 comes from opening the inventory. The version stays 0.0, but the index is looked up
    // and appended all the same.
    EXPECT_TRUE(reportIs(r[0], 75, "V2 BildInit Let")) << r[0];
    EXPECT_EQ(servicePack(), "Service Pack 0.0 (4)");
}

TEST_F(VersionLabel, ReadFailureStopsTheScanAfterOneReportAndClosesTheFileBeforeTheIndex) {
    inventory({"Service Pack 1 (Version: 1.0)", "unreadable", "Service Pack 2 (Version: 2.1)"});
    files.files[kInventory].readFailsAt = 2;
    index(kInstaller, "4");
    // Starts at -1, which no count of open readers can be, so the test also fails if the index is
    // never looked up.
    int openAtIndexLookup = -1;
    // Runs during the lookup and records how many readers are open at that moment; looking only
    // after the initialisation could not show the order.
    profile.onLookup = [&](const std::string& key) {
        if (key == "SPIndex") openAtIndexLookup = files.openReaders;
    };
    bildInit();

    const auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(reportIs(r[0], 75, "V2 BildInit Let")) << r[0];
    EXPECT_EQ(servicePack(), "Service Pack 1.0 (4)");
    EXPECT_EQ(openAtIndexLookup, 0);
    EXPECT_EQ(files.openReaders, 0);
}

TEST_F(VersionLabel, CaptionThatCannotBeSetIsReportedAndStays) {
    // Only the second version label refuses its caption.
    kit.failOn("VersionText", 2, "setCaption");
    profile.entries[{"Parameter\\Program.ini", "Project", "Version"}] = "3.4";
    bildInit();

    const auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(reportIs(r[0], 380, "V2 BildInit Let"));
    // The label never received a caption, so it is still empty, while the first one was set
    // independently of it.
    EXPECT_EQ(servicePack(), "");
    EXPECT_EQ(version(), "Version 3.4");
}

}  // namespace ver2::test
