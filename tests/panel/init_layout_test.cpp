// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <vector>

#include "tests/fakes/FakePanel.h"

namespace ver2::test {

namespace {

// Geometry (twips) and font size (points, 0 = not checked) of one element after BildInit.
struct Placed {
    const char* name;
    int index;
    // Compared exactly, without a tolerance. Elements without a font use 0 in the last column.
    float left, top, width, height, font;
};

// Runs the initialisation on fake elements and compares the resulting geometry with tables. The
// symbol pictures are made present first, so that the reports a test sees come from the layout
// alone.
class BildInitLayout : public FakePanelTest {
  protected:
    BildInitLayout() {
        pictures.onlyPresent = true;
        symbolsPresent();
    }

    // Maps a table row to the element's state. Names not listed here are taken as labels, which is
    // how BatterieProz, InfoText and VersionText are found.
    ElementState& element(const Placed& p) {
        const std::string name = p.name;
        if (name == "DiagPic") return pic(p.index);
        if (name == "InfoSym") return sym(p.index);
        if (name == "ScrollBar") return *kit.scrollBar;
        return label(name, p.index);
    }
    void expectPlaced(const std::vector<Placed>& table) {
        for (const Placed& p : table) {
            const ElementState& e = element(p);
            SCOPED_TRACE(std::string(p.name) + "(" + std::to_string(p.index) + ")");
            EXPECT_EQ(e.left, p.left);
            EXPECT_EQ(e.top, p.top);
            EXPECT_EQ(e.width, p.width);
            EXPECT_EQ(e.height, p.height);
            if (p.font != 0) {
                EXPECT_EQ(e.fontSize, p.font);
            }
        }
    }
    void expectLineTops(const float (&tops)[8]) {
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(label("InfoText", k).top, tops[k - 1]) << "line " << k;
            EXPECT_EQ(sym(k).top, tops[k - 1]) << "symbol " << k;
        }
        EXPECT_EQ(label("VersionText", 1).top, tops[6]);
        EXPECT_EQ(label("VersionText", 2).top, tops[7]);
    }
    void expectBar(float x, float y, float length, float thickness) {
        EXPECT_EQ(panel->fields().BalkenX, x);
        EXPECT_EQ(panel->fields().BalkenY, y);
        EXPECT_EQ(panel->fields().BalkenBreite, length);
        EXPECT_EQ(panel->fields().BalkenHoehe, thickness);
    }
};

// The lines are 570 apart: 6915 + 7 * 570 = 10905.
constexpr float kLargeTops[8] = {6915, 7485, 8055, 8625, 9195, 9765, 10335, 10905};
// The lines are 345 apart: 4005 + 7 * 345 = 6420.
constexpr float kSmallTops[8] = {4005, 4350, 4695, 5040, 5385, 5730, 6075, 6420};

}  // namespace

// The chain starts at the Left of DiagPic(2), and each picture up to DiagPic(6) stands 1665 to the
// right of the one before: 2625, 4290, 5955, 7620, 9285. DiagPic(7) is outside the chain.
TEST_F(BildInitLayout, LargeLayoutKeepsTheDesignAndChainsThePicturesFromDiagPic2) {
    bildInit();

    // 1280 pixels at 15 twips each.
    EXPECT_EQ(kit.surface->width, 19200);
    EXPECT_EQ(kit.surface->height, 11475);
    expectPlaced({
        {"DiagPic", 1, 120, 120, 1575, 1575, 0},
        {"DiagPic", 2, 2625, 4470, 1575, 1575, 0},
        {"DiagPic", 3, 4290, 4470, 1575, 1575, 0},
        {"DiagPic", 4, 5955, 4470, 1575, 1575, 0},
        {"DiagPic", 5, 7620, 4470, 1575, 1575, 0},
        {"DiagPic", 6, 9285, 4470, 1575, 1575, 0},  // 15 to the right of its design Left
        {"DiagPic", 7, 14805, 1905, 1575, 1575, 0},
        {"BatterieProz", 0, 105, 645, 1095, 360, 14},  // 14.25 only rounded
        {"InfoText", 1, 630, 6915, 12450, 495, 18},
        {"InfoText", 8, 630, 10905, 12450, 495, 18},
        {"InfoSym", 1, 75, 6915, 495, 495, 0},
        {"VersionText", 1, 14265, 10335, 4830, 495, 18},
        {"VersionText", 2, 14265, 10905, 4830, 495, 18},
        {"ScrollBar", 0, 13275, 6870, 810, 4575, 0},
    });
    expectLineTops(kLargeTops);
    EXPECT_EQ(kit.scrollBar->frameThickness, 2);
    expectBar(120, 1035, 1050, 90);
    EXPECT_TRUE(panel->fields().ErstesLesen);
    EXPECT_TRUE(reports().empty());
}

// Sizes and positions shrink by 0.625 across and about 0.586 down and are then cut to whole pixels
// of 15 twips. For DiagPic(1), 1575 * 0.625 = 984.4 gives 975, and 1575 * 0.586 = 923 gives 915.
// Scroll bar and line tops do not follow this rule but have values of their own.
TEST_F(BildInitLayout, SmallLayoutScalesFromTheDesignAndSetsTheScrollBarExactly) {
    screen.pixels(1024, 768);
    bildInit();

    EXPECT_EQ(kit.surface->width, 12000);
    EXPECT_EQ(kit.surface->height, 6720);
    // DiagPic(3) to DiagPic(6) are again chained, here in steps of 1020: 1635, 2655, 3675, 4695,
    // 5715.
    expectPlaced({
        {"DiagPic", 1, 75, 60, 975, 915, 0},
        {"DiagPic", 2, 1635, 2610, 975, 915, 0},
        {"DiagPic", 3, 2655, 2610, 975, 915, 0},
        {"DiagPic", 4, 3675, 2610, 975, 915, 0},
        {"DiagPic", 5, 4695, 2610, 975, 915, 0},
        {"DiagPic", 6, 5715, 2610, 975, 915, 0},
        {"DiagPic", 7, 9240, 1110, 975, 915, 0},
        {"BatterieProz", 0, 60, 375, 675, 210, 8},  // 14.25 -> 14 -> floor(8.2)
        {"InfoText", 1, 390, 4005, 7770, 285, 10},  // 18 -> floor(10.5)
        {"InfoText", 8, 390, 6420, 7770, 285, 10},
        {"InfoSym", 1, 45, 4005, 300, 285, 0},
        {"VersionText", 1, 8910, 6075, 3015, 285, 10},
        {"VersionText", 2, 8910, 6420, 3015, 285, 10},
        {"ScrollBar", 0, 8295, 3990, 495, 2715, 0},
    });
    expectLineTops(kSmallTops);
    EXPECT_EQ(kit.scrollBar->frameThickness, 1);
    expectBar(90, 600, 615, 60);
    EXPECT_TRUE(reports().empty());
}

// With 12 twips per pixel the factor across becomes 0.625 * 15 / 12 = 0.78125: 1575 * 0.78125 =
// 1230.5, cut to 102 * 12 = 1224. The explicit values are not snapped: 4005 and 8295 are no
// multiples of 12.
TEST_F(BildInitLayout, SmallLayoutAtTwelveTwipsPerPixelSnapsToTwelveButKeepsTheLineTops) {
    screen.pixels(800, 600, 12);
    bildInit();

    // The step of the chain stays 1020 although the pictures are now 1224 wide, so it does not
    // depend on their width.
    expectPlaced({
        {"DiagPic", 1, 84, 84, 1224, 1152, 0},
        {"DiagPic", 2, 2040, 3264, 1224, 1152, 0},
        {"DiagPic", 3, 3060, 3264, 1224, 1152, 0},
        {"DiagPic", 6, 6120, 3264, 1224, 1152, 0},
        {"ScrollBar", 0, 8295, 3990, 495, 2715, 0},
    });
    expectLineTops(kSmallTops);
    EXPECT_TRUE(reports().empty());
}

// Scaling starts from the element's current geometry, not from a stored design, so it adds up: the
// width of DiagPic(1) goes from 1575 to 975, then 975 * 0.625 = 609.4 is cut to 600. Values that
// are set outright, such as line tops, scroll bar and chain step, come out the same each time.
TEST_F(BildInitLayout, SecondBildInitShrinksTheSmallLayoutAgainButNotTheExplicitValues) {
    screen.pixels(1024, 768);
    bildInit();
    bildInit();

    expectPlaced({
        {"DiagPic", 1, 45, 30, 600, 525, 0},
        {"DiagPic", 2, 1020, 1515, 600, 525, 0},
        {"DiagPic", 3, 2040, 1515, 600, 525, 0},
        {"DiagPic", 6, 5100, 1515, 600, 525, 0},
        {"InfoText", 1, 240, 4005, 4845, 165, 8},  // 10 -> floor(5.9) -> minimum 8
        {"VersionText", 2, 5565, 6420, 1875, 165, 8},
        {"ScrollBar", 0, 8295, 3990, 495, 2715, 0},
    });
    expectLineTops(kSmallTops);
}

TEST_F(BildInitLayout, SecondBildInitLeavesTheLargeLayoutAsItWas) {
    bildInit();
    std::vector<std::array<float, 5>> first;
    // Collects every picture box, label and image, so elements missing from the tables are
    // compared too. The fifth number is the font size, 0 where there is none.
    auto snapshot = [&] {
        std::vector<std::array<float, 5>> s;
        for (HeadlessPictureBox* p : kit.pictureBoxes)
            s.push_back({p->left, p->top, p->width, p->height, 0});
        for (HeadlessLabel* l : kit.labels)
            s.push_back({l->left, l->top, l->width, l->height, l->fontSize});
        for (HeadlessImage* m : kit.images) s.push_back({m->left, m->top, m->width, m->height, 0});
        return s;
    };
    // Taken after the first run, which already moves DiagPic(6) and rounds a font; only a second
    // run must change nothing.
    first = snapshot();
    bildInit(false);
    EXPECT_EQ(snapshot(), first);
    EXPECT_FALSE(panel->BildInit());
    EXPECT_TRUE(reports().empty());
}

// The value given is only stored and read back; the layout runs either way, as 1635 for DiagPic(2)
// shows.
TEST_F(BildInitLayout, BildInitFalseLaysOutLikeTrueAndIsReadBack) {
    screen.pixels(1024, 768);
    bildInit(false);
    EXPECT_FALSE(panel->BildInit());
    EXPECT_EQ(pic(2).left, 1635);
    EXPECT_TRUE(panel->fields().ErstesLesen);
    bildInit(true);
    EXPECT_TRUE(panel->BildInit());
}

TEST_F(BildInitLayout, ValuesFileFollowsTempWithoutAddingOrRemovingSeparators) {
    // The file name is appended with its own backslash in each case, so a Temp ending in one gives
    // two. An empty Temp acts like one that is not set.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "\\MBDiagValues.ini"},
        {"C:\\Temp", "C:\\Temp\\MBDiagValues.ini"},
        {"C:\\Temp\\", "C:\\Temp\\\\MBDiagValues.ini"},
        {"", "\\MBDiagValues.ini"},
    };
    for (const auto& [temp, expected] : cases) {
        // Removes the value of the previous case; otherwise a case with nullptr would not test an
        // unset variable.
        environment.values.clear();
        if (temp) environment.values["Temp"] = temp;
        bildInit();
        EXPECT_EQ(panel->fields().WerteDatei, expected) << (temp ? temp : "(unset)");
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(BildInitLayout, FailingChainStepIsReportedAndTheNextPictureChainsFromWhatStands) {
    // The failure hits both writing and reading Left: the first report comes from moving
    // DiagPic(3), the second from reading it to place DiagPic(4).
    kit.failOn("DiagPic", 3, "Left");
    bildInit();

    // DiagPic(3) cannot be moved nor read: two reports; DiagPic(5) chains from DiagPic(4),
    // which was not moved either.
    const auto r = reports();
    ASSERT_EQ(r.size(), 2u);
    for (const std::string& text : r) EXPECT_TRUE(reportIs(text, 380, "V2 BildInit Let")) << text;
    EXPECT_EQ(pic(3).left, 4290);
    EXPECT_EQ(pic(4).left, 5955);
    EXPECT_EQ(pic(5).left, 7620);
    // This shows that the chain went on: 5955 + 1665 = 7620 and 7620 + 1665 = 9285, while the
    // picture would stand at 9270 had it not been moved.
    EXPECT_EQ(pic(6).left, 9285);
    EXPECT_TRUE(panel->fields().ErstesLesen);
}

// A failure handled inside the placement is reported there and not a second time by the
// initialisation that called it.
TEST_F(BildInitLayout, FailuresInsidePlacementCarryThePlacementTagOnly) {
    screen.pixels(1024, 768);
    kit.failOn("BatterieProz", 0, "Font");
    bildInit();

    const auto r = reports();
    ASSERT_EQ(r.size(), 2u);  // reading and writing the font
    for (const std::string& text : r) EXPECT_TRUE(reportIs(text, 380, "PosObjekt")) << text;
    // The font keeps its unrounded design size, while the width was still scaled: 1095 * 0.625 =
    // 684.4, cut to 675.
    EXPECT_EQ(label("BatterieProz").fontSize, 14.25f);
    EXPECT_EQ(label("BatterieProz").width, 675);
}

TEST_F(BildInitLayout, PanelSizeOrFrameThicknessThatCannotBeSetStaysAndTheRestRuns) {
    screen.pixels(1024, 768);
    kit.failOn("Ver2", 0, "Width");
    // A failing property of the scroll bar is named by "set" and the number of the property.
    kit.failOn("ScrollBar", 0, "set" + std::to_string(scrollbar::FrameThickness));
    bildInit();

    const auto r = reports();
    ASSERT_EQ(r.size(), 2u);
    for (const std::string& text : r) EXPECT_TRUE(reportIs(text, 380, "V2 BildInit Let")) << text;
    // Width and thickness keep their former values, but the steps after each of them still run:
    // the height, the scroll bar's width and the last line have their small-layout values.
    EXPECT_EQ(kit.surface->width, 19200);
    EXPECT_EQ(kit.surface->height, 6720);
    EXPECT_EQ(kit.scrollBar->frameThickness, 2);
    EXPECT_EQ(kit.scrollBar->width, 495);
    EXPECT_EQ(label("InfoText", 8).top, 6420);
}

TEST_F(BildInitLayout, UnreadableLineTopIsReportedAndTheNextLinesChainFromTheirNeighbour) {
    kit.failOn("InfoText", 3, "Top");
    bildInit();

    // Line 3 can be neither placed nor read: line 4 and the symbol and version label that
    // read line 3 are skipped, line 5 chains from line 4's design Top.
    const auto r = reports();
    EXPECT_EQ(std::count_if(r.begin(), r.end(),
                            [](const std::string& t) { return reportIs(t, 380, "PosObjekt"); }),
              1);
    EXPECT_EQ(
        std::count_if(r.begin(), r.end(),
                      [](const std::string& t) { return reportIs(t, 380, "V2 BildInit Let"); }),
        2);
    EXPECT_EQ(label("InfoText", 4).top, 8625);
    EXPECT_EQ(label("InfoText", 5).top, 9195);
    // The symbol stays at 8100; had it been aligned with its line, it would stand at 8055.
    EXPECT_EQ(sym(3).top, 6990 + 555 * 2);
    EXPECT_TRUE(panel->fields().ErstesLesen);
}

}  // namespace ver2::test
