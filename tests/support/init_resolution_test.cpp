// SPDX-License-Identifier: Apache-2.0
// Choosing the layout for the screen, on the screen fake and the recording message box only.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "support/HoleAufloesung.h"
#include "support/Layout.h"
#include "tests/fakes/MessageBox.h"
#include "tests/fakes/Screen.h"

namespace ver2::test {

namespace {

constexpr float kPrior = 0.25f;  // a factor left from an earlier run

// Sizes are in twips, and the pixel size is twips divided by tpp: 19200 / 15 = 1280. The fields
// from aufloesung on are the expected results.
struct ScreenCase {
    const char* name;
    float widthTwips, heightTwips, tpp;
    int16_t designWidth;
    int16_t aufloesung;
    const char* text;
    float faktorX, faktorY;
    int divisionFailure;  // error number reported for a failed factor division, 0 for none
};

class HoleAufloesungTable : public ::testing::TestWithParam<ScreenCase> {
  protected:
    // Fills both factors with a value that no row computes, so a factor the call leaves alone can
    // be told from one it sets.
    void SetUp() override {
        layout() = {};
        layout().FaktorX = layout().FaktorY = kPrior;
    }
    RecordingMessageBox box;
    FakeScreen screen;
};

}  // namespace

TEST_P(HoleAufloesungTable, ChoosesTheLayoutAndFactorsForTheScreenAndDesignWidth) {
    const ScreenCase& c = GetParam();
    screen.widthTw = c.widthTwips;
    screen.heightTw = c.heightTwips;
    screen.tppX = screen.tppY = c.tpp;

    HoleAufloesung(box, screen, c.designWidth);

    const LayoutVariables& v = layout();
    EXPECT_EQ(v.Aufloesung, c.aufloesung);
    EXPECT_EQ(v.AufloesungText, c.text);
    EXPECT_EQ(v.FaktorX, c.faktorX);
    EXPECT_EQ(v.FaktorY, c.faktorY);
    // Holds for each row, also those with a failed division: the twips per pixel are stored
    // regardless of the factors.
    EXPECT_EQ(v.TwipsProPixelX, c.tpp);
    EXPECT_EQ(v.TwipsProPixelY, c.tpp);
    if (c.divisionFailure == 0) {
        EXPECT_TRUE(box.reports.empty());
    } else {
        // One report only, even where both factors keep their earlier values.
        ASSERT_EQ(box.reports.size(), 1u);
        EXPECT_TRUE(reportIs(box.reports[0], c.divisionFailure, "HoleAufloesung"))
            << box.reports[0];
    }
}

// The large layout needs both dimensions: 19200 x 14400 twips is 1280 x 960 pixels, wide enough
// but below 1024 in height, so 800 is chosen. The factors are then 800 and 600 over the design
// size: for a design width of 1024 that is 800 / 1024 = 0.78125 and 600 / 768 = 0.78125. A screen
// larger than the design gives 1, not an enlargement.
INSTANTIATE_TEST_SUITE_P(
    Screens, HoleAufloesungTable,
    ::testing::Values(
        ScreenCase{"Exactly1280x1024", 19200, 15360, 15, 1280, 1280, "1280", 1.0f, 1.0f, 0},
        ScreenCase{"Larger1600x1200", 24000, 18000, 15, 1280, 1280, "1280", 1.0f, 1.0f, 0},
        ScreenCase{"TooLow1280x960", 19200, 14400, 15, 1280, 800, "800", 0.625f, 0.5859375f, 0},
        ScreenCase{"Wide1440x900", 21600, 13500, 15, 1280, 800, "800", 0.625f, 0.5859375f, 0},
        ScreenCase{"Small1024x768", 15360, 11520, 15, 1280, 800, "800", 0.625f, 0.5859375f, 0},
        // 1279.5 pixels round to 1280, 1279.4 do not: rounded, not cut.
        ScreenCase{"HalfPixelRoundsUpToEven", 19192.5f, 15360, 15, 1280, 1280, "1280", 1, 1, 0},
        ScreenCase{"BelowHalfPixelStaysSmall", 19191, 15360, 15, 1280, 800, "800", 0.625f,
                   0.5859375f, 0},
        ScreenCase{"TwelveTwipsPerPixel", 15360, 12288, 12, 1280, 1280, "1280", 1, 1, 0},
        ScreenCase{"Design1024LargeScreenIsCapped", 19200, 15360, 15, 1024, 1024, "1024", 1, 1, 0},
        ScreenCase{"Design1024SmallScreen", 12000, 9000, 15, 1024, 800, "800", 0.78125f, 0.78125f,
                   0},
        ScreenCase{"Design800OnLargeScreen", 19200, 15360, 15, 800, 800, "800", 1, 1, 0},
        ScreenCase{"Design800OnSmallScreen", 12000, 9000, 15, 800, 800, "800", 1, 1, 0},
        // No row for 640: the vertical factor keeps its earlier value.
        ScreenCase{"Design640KeepsFaktorY", 19200, 15360, 15, 640, 640, "640", 1, kPrior, 0},
        // 900 has no height: 600 / 0 fails and FaktorY keeps its earlier value.
        ScreenCase{"Design900SmallScreenDivisionFails", 12000, 9000, 15, 900, 800, "800",
                   800.0f / 900.0f, kPrior, 11},
        ScreenCase{"Design900LargeScreenNoRow", 19200, 15360, 15, 900, 900, "900", 1, kPrior, 0},
        // 0 / 0 is an overflow; both factors keep their earlier values.
        ScreenCase{"DesignZeroKeepsBothFactors", 19200, 15360, 15, 0, 0, "0", kPrior, kPrior, 6}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// failFrom maps a screen reading to the count of the read from which it fails, so 1 means it can
// never be read. number is the error that each report must carry.
struct MetricsFailure {
    const char* name;
    float widthTwips, heightTwips, tpp;
    std::map<std::string, int> failFrom;
    int number;
};

class HoleAufloesungMetrics : public ::testing::TestWithParam<MetricsFailure> {};

// Apart from the fault, the readings describe a screen large enough for the 1280 layout, so
// getting 800 shows that the fault decided.
TEST_P(HoleAufloesungMetrics, UnreadableOrOversizedScreenGivesTheSmallLayout) {
    const MetricsFailure& c = GetParam();
    layout() = {};
    RecordingMessageBox box;
    FakeScreen screen;
    screen.widthTw = c.widthTwips;
    screen.heightTw = c.heightTwips;
    screen.tppX = screen.tppY = c.tpp;
    screen.failFrom = c.failFrom;

    HoleAufloesung(box, screen, 1280);

    EXPECT_EQ(layout().Aufloesung, 800);
    EXPECT_EQ(layout().AufloesungText, "800");
    EXPECT_EQ(layout().FaktorX, 0.625f);
    EXPECT_EQ(layout().FaktorY, 0.5859375f);
    // At least one report is required and the number is left open, but none may carry a different
    // error.
    ASSERT_FALSE(box.reports.empty());
    for (const std::string& r : box.reports)
        EXPECT_TRUE(reportIs(r, c.number, "HoleAufloesung")) << r;
}

// 40000 pixels exceed 32767, the largest 16-bit value, so the conversion overflows with error 6;
// zero twips per pixel makes the division fail with 11.
INSTANTIATE_TEST_SUITE_P(
    Failures, HoleAufloesungMetrics,
    ::testing::Values(MetricsFailure{"WidthUnreadable", 19200, 15360, 15, {{"widthTwips", 1}}, 5},
                      MetricsFailure{"HeightUnreadable", 19200, 15360, 15, {{"heightTwips", 1}}, 5},
                      MetricsFailure{"ZeroTwipsPerPixel", 19200, 15360, 0, {}, 11},
                      MetricsFailure{"WidthBeyond16Bits", 40000.0f * 15, 15360, 15, {}, 6}),
    [](const ::testing::TestParamInfo<MetricsFailure>& info) {
        return std::string(info.param.name);
    });

TEST(HoleAufloesung, TwipsPerPixelThatCannotBeReadAgainKeepsItsEarlierValue) {
    layout() = {};
    // Differs from the screen's 15, so a store that went through after all would show.
    layout().TwipsProPixelX = 12;
    RecordingMessageBox box;
    FakeScreen screen;                          // 1280 x 1024 at 15
    screen.failFrom = {{"twipsPerPixelX", 2}};  // the pixel size reads it, the store fails

    HoleAufloesung(box, screen, 1280);

    // The first read succeeded, so the choice of layout is not affected by the failing second one.
    EXPECT_EQ(layout().Aufloesung, 1280);
    EXPECT_EQ(layout().TwipsProPixelX, 12);
    EXPECT_EQ(layout().TwipsProPixelY, 15);
    ASSERT_EQ(box.reports.size(), 1u);
    EXPECT_TRUE(reportIs(box.reports[0], 5, "HoleAufloesung"));
}

TEST(HoleAufloesung, LayoutVariablesBelongToTheThreadThatSetThem) {
    layout() = {};
    RecordingMessageBox box;
    FakeScreen screen;
    HoleAufloesung(box, screen, 1280);

    LayoutVariables seen;
    // A mark that the other thread must overwrite: reading 0 later proves that the copy was made.
    seen.Aufloesung = -1;
    // Calls layout() inside the new thread, which gets its own fresh variables instead of the 1280
    // set here.
    std::thread other([&] { seen = layout(); });
    // Joining before seen is read prevents a data race on it.
    other.join();

    // The calling thread's own layout must be untouched by the other thread's access.
    EXPECT_EQ(layout().Aufloesung, 1280);
    EXPECT_EQ(seen.Aufloesung, 0);
    EXPECT_EQ(seen.AufloesungText, "");
    EXPECT_EQ(seen.FaktorX, 0);
}

}  // namespace ver2::test
