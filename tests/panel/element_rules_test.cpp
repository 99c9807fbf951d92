// SPDX-License-Identifier: Apache-2.0
// The rules of the elements' by-name members, as the headless backend keeps them: which members
// exist, which values they take, and that a refused value changes nothing and counts no write.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/Failure.h"
#include "platform/headless/HeadlessToolkit.h"

namespace ver2::test {
namespace {

// Comparisons with NaN are false, so a test like value < 0 does not catch it; the cases below
// demand that it is refused all the same.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The error an operation raised; Number 0 when it raised none.
ErrorRecord errorOf(const std::function<void()>& operation) {
    // Only Failure is turned into a record. An exception of another type leaves this function and
    // fails the test instead of passing as an error number.
    try {
        operation();
    } catch (const Failure& f) {
        return f.record();
    }
    return {};
}

// One surface, one box and one label, created anew for each test. The tests write through the
// element references and then compare what the members, the kit's state and its write count say.
class ElementRules : public ::testing::Test {
  protected:
    ElementRules()
        : surface(kit.createSurface(
              {.kind = ElementKind::Surface, .name = "Ver2", .width = 3000, .height = 2000})),
          box(kit.createPictureBox({.kind = ElementKind::PictureBox,
                                    .name = "DiagPic",
                                    .index = 1,
                                    .left = 150,
                                    .top = 300,
                                    .width = 1500,
                                    .height = 1200})),
          label(kit.createLabel({.kind = ElementKind::Label,
                                 .name = "InfoText",
                                 .index = 1,
                                 .width = 2400,
                                 .height = 300,
                                 .fontSize = 18})) {
        // Drops whatever creating the elements has counted, so that a test's own count starts at
        // 0.
        kit.takeWrites();
    }
    // Every member of the box and the label's font, to see that a refused write left them.
    std::string state() {
        // The values are joined as text with six decimals, here "150.000000 300.000000 1500.000000
        // 1200.000000 18.000000" at the start. The surface is not part of it and has to be checked
        // separately.
        return std::to_string(box.getMember("Left")) + " " + std::to_string(box.getMember("Top")) +
               " " + std::to_string(box.getMember("Width")) + " " +
               std::to_string(box.getMember("Height")) + " " + std::to_string(label.getFontSize());
    }

    // Must stay the first member: members are initialised in the order of declaration, and the
    // three references are bound to what this kit creates.
    HeadlessToolkit kit;
    Surface& surface;
    PictureBox& box;
    Label& label;
};

// Runs every refused operation on the same elements. 438 stands for a member the element does not
// have, 380 for a value that an existing member does not take.
TEST_F(ElementRules, RefusedMembersAndValuesRaiseTheirNumberAndChangeNothing) {
    struct Case {
        const char* what;
        // The lambdas capture by reference and run only in the loop below, so building the table
        // touches no element.
        std::function<void()> operation;
        int32_t number;
        const char* description;
    };
    const char* invalid = "Invalid property value";
    // The limits are tried just outside: -0.5 is refused as a height although it is close to 0,
    // and 2160.5 as a font size although 2160 is accepted in the next test.
    const Case cases[] = {
        {"read unknown", [&] { box.getMember("Color"); }, 438,
         "Object doesn't support this property or method (Color)"},
        {"write unknown", [&] { box.setMember("Right", 1); }, 438,
         "Object doesn't support this property or method (Right)"},
        {"member names are exact", [&] { box.setMember("left", 1); }, 438,
         "Object doesn't support this property or method (left)"},
        // The member is looked up before its value is checked.
        {"unknown with NaN", [&] { box.setMember("Right", kNaN); }, 438,
         "Object doesn't support this property or method (Right)"},
        {"negative width", [&] { box.setMember("Width", -15); }, 380, invalid},
        {"negative height", [&] { box.setMember("Height", -0.5f); }, 380, invalid},
        {"NaN left", [&] { box.setMember("Left", kNaN); }, 380, invalid},
        {"infinite top", [&] { box.setMember("Top", -kInf); }, 380, invalid},
        {"infinite width", [&] { box.setMember("Width", kInf); }, 380, invalid},
        {"read font of a box", [&] { box.getFontSize(); }, 438,
         "Object doesn't support this property or method (Font)"},
        {"write font of a box", [&] { box.setFontSize(kNaN); }, 438,
         "Object doesn't support this property or method (Font)"},
        {"font 0", [&] { label.setFontSize(0); }, 380, invalid},
        {"font negative", [&] { label.setFontSize(-8); }, 380, invalid},
        {"font above 2160", [&] { label.setFontSize(2160.5f); }, 380, invalid},
        {"font NaN", [&] { label.setFontSize(kNaN); }, 380, invalid},
        {"surface negative width", [&] { surface.setWidth(-1); }, 380, invalid},
        {"surface NaN height", [&] { surface.setHeight(kNaN); }, 380, invalid},
    };
    // Taken once before the loop, so each case is compared with the starting state and a change
    // cannot hide by becoming the next case's reference.
    const std::string before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ErrorRecord e = errorOf(c.operation);
        EXPECT_EQ(e.Number, c.number);
        EXPECT_EQ(e.Description, c.description);
        EXPECT_EQ(e.Source, "Ver2");
        EXPECT_EQ(state(), before);
        // The count is taken in each round, so a write counted by one case would be reported under
        // that case's trace.
        EXPECT_EQ(kit.takeWrites(), 0);
    }
    // Covers the two surface cases, which state() does not see.
    const auto& s = *kit.surface;
    EXPECT_EQ(s.width, 3000);
    EXPECT_EQ(s.height, 2000);
}

TEST_F(ElementRules, AcceptedValuesAreKeptExactlyAndEveryWriteCounts) {
    box.setMember("Left", -45.5f);  // an element may stand left of its parent
    // Zero is the smallest size accepted; only values below it are refused.
    box.setMember("Width", 0);
    box.setLeft(box.getLeft());  // the same value again still counts as a write
    // The upper limit itself is allowed.
    label.setFontSize(2160);
    label.setMember("Top", 1e30f);
    surface.setHeight(0);
    // Six setter calls: Left, Width, Left again, the font, Top and the surface's height. The
    // getLeft() inside the third does not count.
    EXPECT_EQ(kit.takeWrites(), 6);
    EXPECT_EQ(box.getMember("Left"), -45.5f);
    EXPECT_EQ(box.getMember("Width"), 0);
    EXPECT_EQ(label.getFontSize(), 2160);
    EXPECT_EQ(label.getTop(), 1e30f);
    EXPECT_EQ(kit.surface->height, 0);
}

TEST_F(ElementRules, AnInjectedFailureComesBeforeTheRulesAndLeavesTheMember) {
    // The box has no Color, so without the injected failure this read would raise 438. Getting 380
    // shows that the injected failure is looked for before the member.
    kit.failOn("DiagPic", 1, "Color");
    kit.failOn("DiagPic", 1, "Width");
    kit.failOn("InfoText", 1, "Font");
    // The surface was created without an index and is addressed with 0.
    kit.failOn("Ver2", 0, "Height");
    const ErrorRecord unknown = errorOf([&] { box.getMember("Color"); });
    EXPECT_EQ(unknown.Number, 380);
    EXPECT_EQ(unknown.Description, "Simulated failure of Color");
    // The values 99, 12 and 10 would be accepted by the rules, so the error can come only from the
    // injected failure.
    EXPECT_EQ(errorOf([&] { box.setMember("Width", 99); }).Description,
              "Simulated failure of Width");
    EXPECT_EQ(errorOf([&] { label.setFontSize(12); }).Description, "Simulated failure of Font");
    EXPECT_EQ(errorOf([&] { surface.setHeight(10); }).Description, "Simulated failure of Height");
    EXPECT_EQ(kit.takeWrites(), 0);
    // Needed before the checks below, since an injected failure also hits reads, as the one of
    // Color showed.
    kit.clearFailures();
    EXPECT_EQ(box.getMember("Width"), 1500);
    EXPECT_EQ(label.getFontSize(), 18);
    EXPECT_EQ(kit.surface->height, 2000);
}

}  // namespace
}  // namespace ver2::test
