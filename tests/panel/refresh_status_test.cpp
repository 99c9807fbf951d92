// SPDX-License-Identifier: Apache-2.0
// The status display: field colours and pictures of the seven items, the UPS charge text and bar.
#include "panel/Design.h"
#include "tests/fakes/FakePanel.h"

namespace ver2::test {

namespace {
// Checks how a refresh turns status values into field colours, pictures and the charge bar. A case
// fills a key map with allOk(), changes single keys, hands the map over through write(), calls
// refresh() and then looks at what the fakes recorded. reports(), takeWrites() and takeDraws()
// hand out what has gathered since their last call and start again from nothing, so the place of
// those calls decides which refresh a count belongs to.
std::map<std::string, std::string> allOk(const std::string& charge = "80") {
    return {{"IPC_FANS", "1"},
            {"IPC_VOLTAGE", "1"},
            {"IPC_CMOS_BAT", "1"},
            {"IPC_HARDDISK", "1"},
            {"IPC_TEMP", "1"},
            {"UPS_WORKING", "1"},
            {"UPS_STATE_OF_CHARGE", charge}};
}
std::string path(const Picture& p) {
    return p ? p->path : "<none>";
}
}  // namespace

using StatusDisplay = FakePanelTest;

// colourPicture selects the list the expected path comes from: true for BildFarbig, false for
// BildGrau. It is kept apart from the colour because statuses 1 and 0 share light grey and differ
// in the picture alone.
struct StatusCase {
    int status;
    int32_t colour;
    bool colourPicture;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << "status " << c.status; }
};
class StatusColours : public FakePanelTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusColours, StatusChoosesFieldColourAndPicture) {
    init();
    // Both items are tried in one panel. allOk() starts each pass afresh, so item 3 is back at 1
    // while item 5 carries the status.
    for (int item : {3, 5}) {
        SCOPED_TRACE(item);
        auto values = allOk();
        values[item == 3 ? "IPC_VOLTAGE" : "IPC_HARDDISK"] = std::to_string(GetParam().status);
        write(values);
        refresh();
        const std::string wanted =
            GetParam().colourPicture ? f().BildFarbig[item] : f().BildGrau[item];
        // Guards the comparisons below: if the wanted path were empty, an empty LetztesBild would
        // match it without a picture having been chosen.
        ASSERT_FALSE(wanted.empty()) << "the catalogue is empty";
        EXPECT_EQ(kit.pictureBox(item)->backColor, GetParam().colour);
        EXPECT_EQ(path(kit.pictureBox(item)->picture), wanted);
        EXPECT_EQ(f().LetztesBild[item], wanted);
    }
    EXPECT_TRUE(reports().empty());
}
// Statuses 1 to 3 have a colour picture. 0, 4 and -1 show that values on either side of that range
// fall back to the grey picture on light grey.
INSTANTIATE_TEST_SUITE_P(Codes, StatusColours,
                         ::testing::Values(StatusCase{1, kLightGrey, true},
                                           StatusCase{2, kYellow, true}, StatusCase{3, kRed, true},
                                           StatusCase{0, kLightGrey, false},
                                           StatusCase{4, kLightGrey, false},
                                           StatusCase{-1, kLightGrey, false}));

TEST_F(StatusDisplay, UnchangedStatusReloadsNothingAndChangedStatusWritesOnlyItsItem) {
    init();
    auto values = allOk();
    values["IPC_VOLTAGE"] = "2";
    write(values);
    refresh();
    // The first refresh has loaded pictures and written to the widgets. Both records are emptied
    // here so that the checks below see later refreshes only.
    pictures.loads.clear();
    kit.takeWrites();

    write(values);  // rewritten, same content
    refresh();
    EXPECT_TRUE(pictures.loads.empty()) << "a picture was reloaded";
    EXPECT_EQ(kit.takeWrites(), 3) << "only the scroll bar range of the read block";

    values["IPC_VOLTAGE"] = "3";  // same colour picture, red field
    write(values);
    refresh();
    EXPECT_TRUE(pictures.loads.empty());
    EXPECT_EQ(kit.pictureBox(3)->backColor, kRed);
    EXPECT_EQ(kit.takeWrites(), 3 + 1);

    values["IPC_TEMP"] = "0";  // grey picture, field stays light grey
    write(values);
    refresh();
    EXPECT_EQ(pictures.loads, std::vector<std::string>{f().BildGrau[6]});
    EXPECT_EQ(kit.takeWrites(), 3 + 1);

    values["IPC_TEMP"] = "2";  // colour picture and yellow field
    write(values);
    refresh();
    EXPECT_EQ(kit.takeWrites(), 3 + 2);
    EXPECT_TRUE(reports().empty());
}

// LetztesBild takes the wanted path even when the load fails. Later refreshes then find the path
// unchanged and do not try again, so one failure gives one report while the box goes on showing
// the older picture.
TEST_F(StatusDisplay, MissingPictureIsReportedOnceAndTheBoxKeepsItsPicture) {
    init();
    write(allOk());
    refresh();
    const Picture before = kit.pictureBox(4)->picture;
    // Only the colour picture is missing at first, so status 4 can still bring in the grey one.
    // The box then differs from its first state, and the later failure is seen to leave the grey
    // picture in place.
    pictures.missing.insert(f().BildFarbig[4]);
    auto values = allOk();
    values["IPC_CMOS_BAT"] = "4";
    write(values);
    refresh();
    values["IPC_CMOS_BAT"] = "2";
    pictures.missing = {f().BildFarbig[4], f().BildGrau[4]};
    write(values);
    refresh();
    ASSERT_EQ(reports().size(), 1u) << "the grey picture loaded, the colour one is missing";
    write(values);
    refresh();
    refresh();
    EXPECT_TRUE(reports().empty()) << "a missing picture was reported again";
    EXPECT_EQ(f().LetztesBild[4], f().BildFarbig[4]);
    EXPECT_EQ(kit.pictureBox(4)->backColor, kYellow);
    EXPECT_NE(kit.pictureBox(4)->picture, before);
    EXPECT_EQ(path(kit.pictureBox(4)->picture), f().BildGrau[4]);
}

TEST_F(StatusDisplay, MissingPictureReportCarriesTheMarkerEight) {
    init();
    pictures.missing.insert(f().BildFarbig[2]);
    write(allOk());
    refresh();
    // Marker 8 stands for the step that updates an item's field; a failing colour read is reported
    // under it as well.
    EXPECT_EQ(reports(), std::vector<std::string>{"Number:53 Description:File not found "
                                                  "ESource:Ver2EFunction:V2 WerteLesen # 8"});
}

struct ChargeCase {
    int screenWidth, screenHeight;
    const char* charge;
    const char* caption;
    float x, y, breite, hoehe;
    float green;  // filled length; 0: no green box
    friend void PrintTo(const ChargeCase& c, std::ostream* os) {
        *os << c.charge << " % at " << c.screenWidth << "x" << c.screenHeight;
    }
};
class ChargeBar : public FakePanelTest, public ::testing::WithParamInterface<ChargeCase> {};

TEST_P(ChargeBar, CaptionAndWhiteThenGreenBoxFollowTheCharge) {
    const ChargeCase c = GetParam();
    // The expected position and size of the bar depend on the screen, so its size is in place
    // before init().
    screen.pixels(c.screenWidth, c.screenHeight);
    init();
    write(allOk(c.charge));
    refresh();
    EXPECT_EQ(kit.label("BatterieProz", 0)->caption, c.caption);
    EXPECT_TRUE(kit.label("BatterieProz", 0)->visible);
    const std::vector<DrawnBox> draws = kit.takeDraws();
    // White is drawn first and green on top of it. A length of zero or less gives no green box,
    // hence one draw instead of two.
    ASSERT_EQ(draws.size(), c.green > 0 ? 2u : 1u);
    const DrawnBox& white = draws[0];
    EXPECT_EQ(white.pic, 7);
    EXPECT_EQ(white.color, kWhite);
    EXPECT_EQ(white.x1, c.x);
    EXPECT_EQ(white.y1, c.y);
    EXPECT_EQ(white.x2, c.x + c.breite);
    EXPECT_EQ(white.y2, c.y + c.hoehe);
    if (c.green > 0) {
        EXPECT_EQ(draws[1].color, kGreen);
        EXPECT_EQ(draws[1].x1, c.x);
        EXPECT_EQ(draws[1].x2 - draws[1].x1, c.green);
        EXPECT_EQ(draws[1].y2, c.y + c.hoehe);
    }
    EXPECT_TRUE(reports().empty());
}
// The green length is width * charge / 100 without its fraction: 1050 * 50 / 100 = 525, and 615 *
// 33 / 100 = 202.95 becomes 202. It is not limited to the white box, so 150 % gives 1575.
INSTANTIATE_TEST_SUITE_P(
    Examples, ChargeBar,
    ::testing::Values(ChargeCase{1280, 1024, "50", "50 %", 120, 1035, 1050, 90, 525},
                      ChargeCase{800, 600, "33", "33 %", 90, 600, 615, 60, 202},
                      ChargeCase{1280, 1024, "0", "0 %", 120, 1035, 1050, 90, 0},
                      ChargeCase{1280, 1024, "150", "150 %", 120, 1035, 1050, 90, 1575},
                      ChargeCase{1280, 1024, "3120", "3120 %", 120, 1035, 1050, 90, 32760},
                      ChargeCase{800, 600, "-5", "-5 %", 90, 600, 615, 60, 0}));

// A missing key reads as -1. The caption shows that value as it stands, and a negative length
// draws no green.
TEST_F(StatusDisplay, MissingChargeWithWorkingUpsShowsMinusOneAndOnlyTheWhiteBox) {
    init();
    auto values = allOk();
    values.erase("UPS_STATE_OF_CHARGE");
    write(values);
    refresh();
    EXPECT_EQ(kit.label("BatterieProz", 0)->caption, "-1 %");
    EXPECT_EQ(kit.takeDraws().size(), 1u);
}

// With a width of 1050, 3120 % gives 32760, which still fits 16 bits; 3121 % gives 32770.5, past
// 32767. The white box is drawn before the length fails, so it stays.
TEST_F(StatusDisplay, ChargeOverflowIsReportedUnderNineAndLeavesTheWhiteBox) {
    init();
    write(allOk("3121"));
    refresh();
    EXPECT_EQ(reports(),
              std::vector<std::string>{
                  "Number:6 Description:Overflow ESource:Ver2EFunction:V2 WerteLesen # 9"});
    const std::vector<DrawnBox> draws = kit.takeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].color, kWhite);
}

// The caption doubles as the record of the charge last drawn. Hiding the label leaves "64 %" in
// it, so when the UPS works again the text still matches and only visibility changes.
TEST_F(StatusDisplay, SameChargeIsNotRedrawnAndAHiddenLabelComesBackWithoutRedraw) {
    init();
    write(allOk("64"));
    refresh();
    kit.takeDraws();
    write(allOk("64"));
    refresh();
    EXPECT_TRUE(kit.takeDraws().empty());

    auto values = allOk("64");
    values["UPS_WORKING"] = "0";
    write(values);
    refresh();
    EXPECT_FALSE(kit.label("BatterieProz", 0)->visible);
    EXPECT_EQ(kit.label("BatterieProz", 0)->caption, "64 %");

    write(allOk("64"));
    kit.takeWrites();
    refresh();
    EXPECT_TRUE(kit.label("BatterieProz", 0)->visible);
    EXPECT_TRUE(kit.takeDraws().empty()) << "the bar was redrawn for the same charge";
    EXPECT_EQ(kit.takeWrites(), 3 + 1 + 1) << "scroll range, item 7's picture and the label";
}

// The age alone is enough, without a new write(). Item 7 falls to 0 with the others, which hides
// the label. Item 1 is left out because its value comes from setTemp().
TEST_F(StatusDisplay, StaleFileHidesTheChargeAndGreysTheItems) {
    init();
    write(allOk());
    refresh();
    age(21 * kMinute);
    refresh();
    EXPECT_FALSE(kit.label("BatterieProz", 0)->visible);
    for (int i = 2; i <= 7; ++i) EXPECT_EQ(path(kit.pictureBox(i)->picture), f().BildGrau[i]);
}

// A comparison that fails counts as a difference: the old caption cannot be read, so both boxes
// are drawn again although the charge is still 40.
TEST_F(StatusDisplay, FailingCaptionReadRedrawsTheBar) {
    init();
    write(allOk("40"));
    refresh();
    kit.takeDraws();
    kit.failOn("BatterieProz", 0, "getCaption");
    refresh();  // nothing written since: the read block is skipped
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(kit.takeDraws().size(), 2u);
}

// The same rule holds for colours. The one write sets the colour the field already had, and the
// unchanged path causes no picture write.
TEST_F(StatusDisplay, FailingColourReadSetsTheColourAnyway) {
    init();
    write(allOk());
    refresh();
    kit.takeWrites();
    kit.failOn("DiagPic", 2, "getBackColor");
    refresh();
    const std::vector<std::string> r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(tagOf(r[0]), "V2 WerteLesen # 8");
    EXPECT_EQ(kit.takeWrites(), 1);
}

}  // namespace ver2::test
