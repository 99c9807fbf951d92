// SPDX-License-Identifier: Apache-2.0
// Placing one element: scaling, snapping and fonts, on a logging element and the recording
// message box only.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Element.h"
#include "platform/Failure.h"
#include "support/Layout.h"
#include "support/PosObjekt.h"
#include "tests/fakes/MessageBox.h"

namespace ver2::test {

namespace {

// An element with plain members that logs every write in order; chosen operations fail.
class LoggingElement : public Element {
  public:
    // Fails before the lookup if the operation is listed in failing. A name outside the four
    // members makes at() throw.
    float getMember(std::string_view name) override {
        fail("get" + std::string(name));
        return members.at(std::string(name));
    }
    // The failure check comes first, so a refused write changes neither the value nor the log.
    void setMember(std::string_view name, float value) override {
        fail("set" + std::string(name));
        members[std::string(name)] = value;
        writes.push_back(std::string(name));
    }
    float getFontSize() override {
        fail("getFont");
        return font;
    }
    // Refuses sizes of zero or less, keeping the old font and logging nothing; the font tests need
    // this to provoke report 380.
    void setFontSize(float points) override {
        fail("setFont");
        if (points <= 0) raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
        font = points;
        writes.push_back("Font");
    }

    // The starting geometry. A member that still has its value from here was not placed.
    std::map<std::string, float> members{
        {"Height", 1575}, {"Left", 2625}, {"Top", 4470}, {"Width", 1575}};
    float font = 18;
    // Operation names are get or set followed by the member, such as getLeft, or getFont and
    // setFont.
    std::set<std::string> failing;
    std::vector<std::string> writes;

  private:
    void fail(const std::string& op) {
        if (failing.count(op)) raise(err::NotSupported, "Object doesn't support this", "Ver2");
    }
};

void smallLayout(float tpp = 15) {
    layout() = {800, "800", 0.625f, 0.5859375f, tpp, tpp};
}
void largeLayout() {
    layout() = {1280, "1280", 1.0f, 1.0f, 15, 15};
}

class PosObjektTest : public ::testing::Test {
  protected:
    // The order is height, left, top, width, and a 0 asks for the element's current value to be
    // scaled. The fixed 8 is the smallest font size. The fixed 1280 matches largeLayout(), which
    // therefore counts as the design layout, while smallLayout() means scaling.
    void place(float h, float l, float t, float w, bool font = false, int16_t tppX = 15,
               int16_t tppY = 15) {
        PosObjekt(box, element, h, l, t, w, font, 8, 1280, tppX, tppY);
    }
    RecordingMessageBox box;
    LoggingElement element;
};

}  // namespace

struct GeometryCase {
    const char* name;
    float tpp;
    float height, left, top, width;  // current values, all passed as 0
    float expHeight, expLeft, expTop, expWidth;
};

class PosObjektScaling : public ::testing::TestWithParam<GeometryCase> {};

// The log must hold each member once and in this order, even for the row of zeros, where the
// values alone would not show that a write took place.
TEST_P(PosObjektScaling, SmallLayoutScalesAndSnapsToWholeScreenPixels) {
    const GeometryCase& c = GetParam();
    smallLayout(c.tpp);
    RecordingMessageBox box;
    LoggingElement e;
    e.members = {{"Height", c.height}, {"Left", c.left}, {"Top", c.top}, {"Width", c.width}};

    PosObjekt(box, e, 0, 0, 0, 0, false, 8, 1280, 15, 15);

    EXPECT_EQ(e.members["Height"], c.expHeight);
    EXPECT_EQ(e.members["Left"], c.expLeft);
    EXPECT_EQ(e.members["Top"], c.expTop);
    EXPECT_EQ(e.members["Width"], c.expWidth);
    EXPECT_EQ(e.writes, (std::vector<std::string>{"Height", "Left", "Top", "Width"}));
    EXPECT_TRUE(box.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PosObjektScaling,
    ::testing::Values(
        GeometryCase{"PictureBoxAt15", 15, 1575, 2625, 4470, 1575, 915, 1635, 2610, 975},
        // The divisor squares the screen value: 12 * 12 / 15 = 9.6.
        GeometryCase{"PictureBoxAt12", 12, 1575, 2625, 4470, 1575, 1152, 2040, 3264, 1224},
        GeometryCase{"NegativeCoordinateFloorsDown", 15, 495, -100, -100, 495, 285, -75, -60, 300},
        GeometryCase{"ZeroStaysZero", 15, 0, 0, 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(PosObjektTest, GivenValuesAreWrittenUnscaledAndUnsnappedInBothLayouts) {
    for (bool small : {true, false}) {
        small ? smallLayout() : largeLayout();
        // 8295.5 and 497 are not multiples of 15, so snapping would change them.
        place(2715, 8295.5f, 3991, 497);
        EXPECT_EQ(element.members["Height"], 2715);
        EXPECT_EQ(element.members["Left"], 8295.5f);
        EXPECT_EQ(element.members["Top"], 3991);
        EXPECT_EQ(element.members["Width"], 497);
    }
    EXPECT_TRUE(box.reports.empty());
}

TEST_F(PosObjektTest, DesignLayoutLeavesAnUnfontedElementUntouched) {
    largeLayout();
    place(0, 0, 0, 0);
    // An empty log is stricter than unchanged values: writing the same number back would fail too.
    EXPECT_TRUE(element.writes.empty());
    EXPECT_EQ(element.members["Left"], 2625);
}

TEST_F(PosObjektTest, MixedArgumentsScaleOnlyTheMembersGivenAsZero) {
    smallLayout();
    place(0, 0, 4005, 0);
    EXPECT_EQ(element.members["Top"], 4005);
    EXPECT_EQ(element.members["Left"], 1635);
    EXPECT_EQ(element.members["Height"], 915);
}

struct FontCase {
    bool small;
    float before;
    float after;
};

TEST_F(PosObjektTest, FontSizesFollowTheVerticalFactorWithTheMinimumOnlyWhenScaled) {
    const FontCase cases[] = {
        {true, 8, 8},       {true, 10, 8},      {true, 12, 8},       {true, 14, 8},
        {true, 16, 9},      {true, 18, 10},     {true, 24, 14},      {true, 14.25f, 8},
        {true, 6, 8},       {false, 8.25f, 8},  {false, 9.75f, 10},  {false, 6, 6},
        {false, 10.5f, 10}, {false, 11.5f, 12}, {false, 14.25f, 14}, {false, 18, 18},
    };
    for (const FontCase& c : cases) {
        c.small ? smallLayout() : largeLayout();
        element.font = c.before;
        place(0, 0, 0, 0, true);
        EXPECT_EQ(element.font, c.after) << (c.small ? "small " : "large ") << c.before;
    }
    EXPECT_TRUE(box.reports.empty());
}

TEST_F(PosObjektTest, UnreadableFontCountsAsZeroAndIsRaisedToTheMinimumOnlyWhenScaled) {
    // Stays in force for both halves of the test.
    element.failing = {"getFont"};
    smallLayout();
    place(0, 0, 0, 0, true);
    EXPECT_EQ(element.font, 8);
    ASSERT_EQ(box.reports.size(), 1u);
    EXPECT_TRUE(reportIs(box.take()[0], 438, "PosObjekt"));

    // In the design layout the size written is 0, which the element refuses: a second report.
    largeLayout();
    // Restores a size other than the 8 from the first half, so that the check below proves the
    // write of 0 was refused.
    element.font = 18;
    place(0, 0, 0, 0, true);
    EXPECT_EQ(element.font, 18);
    const auto r = box.take();
    // First the failed read, then the refused write.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(reportIs(r[0], 438, "PosObjekt"));
    EXPECT_TRUE(reportIs(r[1], 380, "PosObjekt"));
}

// A read that fails must also suppress the write of that member, or a wrong value would replace
// the old one. The log shows that placing goes on after the failure.
TEST_F(PosObjektTest, FailingMemberKeepsItsValueAndTheOtherMembersAreStillPlaced) {
    smallLayout();
    element.failing = {"getLeft"};
    place(0, 0, 0, 0);
    EXPECT_EQ(element.members["Left"], 2625);
    EXPECT_EQ(element.writes, (std::vector<std::string>{"Height", "Top", "Width"}));
    ASSERT_EQ(box.reports.size(), 1u);
    EXPECT_TRUE(reportIs(box.reports[0], 438, "PosObjekt"));
}

TEST_F(PosObjektTest, ZeroDesignTwipsPerPixelFailsThatDirectionOnly) {
    smallLayout();
    // Only the argument is 0; the layout's own twips per pixel stay at 15. Height and top
    // therefore come out as in the PictureBoxAt15 row.
    place(0, 0, 0, 0, false, 0, 15);
    // The divisor and the two horizontal members fail; the vertical ones are scaled.
    EXPECT_EQ(element.members["Left"], 2625);
    EXPECT_EQ(element.members["Width"], 1575);
    EXPECT_EQ(element.members["Height"], 915);
    EXPECT_EQ(element.members["Top"], 2610);
    ASSERT_EQ(box.reports.size(), 3u);
    for (const std::string& r : box.reports) EXPECT_TRUE(reportIs(r, 11, "PosObjekt")) << r;
}

TEST_F(PosObjektTest, ScalingOverflowIsReportedAndLeavesTheMember) {
    smallLayout();
    element.members["Width"] = 3e38f;
    // Has to follow smallLayout(), which replaces all layout variables. 3e38 * 1e10 is far above
    // the largest float, about 3.4e38.
    layout().FaktorX = 1e10f;  // an out-of-range product
    place(0, 0, 0, 0);
    EXPECT_EQ(element.members["Width"], 3e38f);
    ASSERT_FALSE(box.reports.empty());
    // Width is placed last, so its report is the last one. The huge factor also applies to Left,
    // so the number of reports is left open.
    EXPECT_TRUE(reportIs(box.reports.back(), 6, "PosObjekt"));
}

}  // namespace ver2::test
