// SPDX-License-Identifier: Apache-2.0
// The eight message lines and the scroll notification.
#include <algorithm>

#include "tests/fakes/FakePanel.h"

namespace ver2::test {

namespace {
// Gives the texts that shownRows() is compared with: {3, -1} becomes "Msg 3" and "-".
std::vector<std::string> expectedRows(std::vector<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(n < 0 ? "-" : "Msg " + std::to_string(n));
    return out;
}
}  // namespace

using MessageList = FakePanelTest;

// Row r shows message count - (position - 1) - (r - 1), and is hidden when there are fewer
// messages than rows. With 12 messages at position 3, row 1 shows 10 and row 8 shows 3.
struct RowsCase {
    int count;
    int position;
    std::vector<int> rows;  // -1: row hidden
    // GoogleTest finds this by argument lookup and names a failing case as "N 12 at 5" instead of
    // printing its bytes.
    friend void PrintTo(const RowsCase& c, std::ostream* os) {
        *os << "N " << c.count << " at " << c.position;
    }
};
class RowMapping : public FakePanelTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(RowMapping, RowsShowTheNewestMessageFirstFromTheScrollPosition) {
    const RowsCase c = GetParam();
    init();
    messages(c.count);
    refresh();
    // After the refresh the bar already stands at 1, so the other positions are the ones that need
    // a move.
    if (c.position != 1) {
        ASSERT_TRUE(bar().operatorMove(c.position));
    }
    EXPECT_EQ(shownRows(), expectedRows(c.rows));
    // A symbol must appear and vanish together with its text, so hidden rows are compared too.
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(sym(r).visible, row(r).visible) << "row " << r;
    EXPECT_TRUE(reports().empty());
}
// The counts cover an empty list, a partly filled one, exactly eight rows and more than fit. With
// 12 messages, position 5 is the last that fills all rows: 12 - 8 + 1.
INSTANTIATE_TEST_SUITE_P(Table, RowMapping,
                         ::testing::Values(RowsCase{0, 1, {-1, -1, -1, -1, -1, -1, -1, -1}},
                                           RowsCase{3, 1, {3, 2, 1, -1, -1, -1, -1, -1}},
                                           RowsCase{8, 1, {8, 7, 6, 5, 4, 3, 2, 1}},
                                           RowsCase{12, 1, {12, 11, 10, 9, 8, 7, 6, 5}},
                                           RowsCase{12, 2, {11, 10, 9, 8, 7, 6, 5, 4}},
                                           RowsCase{12, 3, {10, 9, 8, 7, 6, 5, 4, 3}},
                                           RowsCase{12, 5, {8, 7, 6, 5, 4, 3, 2, 1}}));

TEST_F(MessageList, RowsCarryTheSymbolOfTheirMessage) {
    init();
    // The first digit picks the symbol and the rest is the text. As the newest message comes
    // first, row 1 belongs to MESSAGE_3 and shows symbol 0.
    profile.values = {{"NO_OF_MESSAGES", "3"},
                      {"MESSAGE_1", "1one"},
                      {"MESSAGE_2", "4two"},
                      {"MESSAGE_3", "0three"}};
    refresh();
    // If no pictures were loaded, the comparisons below would hold between equal empty handles and
    // prove nothing.
    ASSERT_NE(f().SymbolBild[1], f().SymbolBild[4]) << "the symbols were not loaded";
    EXPECT_EQ(sym(1).picture, f().SymbolBild[0]);
    EXPECT_EQ(sym(2).picture, f().SymbolBild[4]);
    EXPECT_EQ(sym(3).picture, f().SymbolBild[1]);
}

TEST_F(MessageList, SecondCallWithTheSameMessagesWritesNothing) {
    for (int count : {0, 3, 12}) {
        SCOPED_TRACE(count);
        init();
        messages(count);
        refresh();
        kit.takeWrites();
        panel->onScrollBarEvent(scrollbar::ChangeEvent);
        EXPECT_EQ(kit.takeWrites(), 0);
    }
}

TEST_F(MessageList, OtherNotificationsOfTheScrollBarAreIgnored) {
    init();
    messages(12);
    refresh();
    // Sets the position without a notification, so the rows change when the panel is told and not
    // before.
    bar().position = 3;
    panel->onScrollBarEvent(8);
    EXPECT_EQ(row(1).caption, "Msg 12");
    panel->onScrollBarEvent(scrollbar::ChangeEvent);
    // Position 3 skips the two newest of 12 messages.
    EXPECT_EQ(row(1).caption, "Msg 10");
}

TEST_F(MessageList, ScrollingRedrawsTheRowsWithoutReadingTheValuesFile) {
    init();
    messages(12);
    refresh();
    // Each lookup in the profile is recorded, so an unchanged count proves that scrolling works on
    // the messages already held.
    const std::size_t reads = profile.lookups.size();
    kit.takeWrites();
    ASSERT_TRUE(bar().operatorMove(2));
    EXPECT_EQ(profile.lookups.size(), reads);
    // Eight rows with two writes each. Visibility adds none, because all rows stay visible.
    EXPECT_EQ(kit.takeWrites(), 16) << "caption and symbol of each of the eight rows";
    EXPECT_EQ(f().MeldungAnzahl, 12);
}

TEST_F(MessageList, ShrunkListHidesRowsButKeepsTheirCaptionsAndSymbols) {
    init();
    messages(10);
    refresh();
    ASSERT_EQ(row(6).caption, "Msg 5");
    const Picture oldSymbol = sym(6).picture;
    // Symbol 3 is the one the later message asks for, so a wrong rewrite would be noticed.
    ASSERT_NE(oldSymbol, f().SymbolBild[3]) << "the symbols were not loaded";
    messages(4, "2Msg ");
    refresh();
    EXPECT_EQ(shownRows(), expectedRows({4, 3, 2, 1, -1, -1, -1, -1}));
    EXPECT_EQ(row(6).caption, "Msg 5");
    EXPECT_FALSE(sym(6).visible);

    // A later message with the same text on that row only makes it visible again.
    messages(6, "3Msg ");
    // With six messages, row 6 shows MESSAGE_1. Its text now equals the hidden caption "Msg 5"
    // while its digit asks for symbol 3; the text alone decides whether the row is rewritten, so
    // the old symbol stays.
    profile.values["MESSAGE_1"] = "3Msg 5";
    kit.takeWrites();
    refresh();
    EXPECT_TRUE(row(6).visible);
    EXPECT_EQ(sym(6).picture, oldSymbol) << "the symbol was rewritten though the text was equal";
}

TEST_F(MessageList, EqualTextsKeepTheFirstSymbolWhenScrolled) {
    init();
    messages(9);
    profile.values["MESSAGE_9"] = "1Same";
    profile.values["MESSAGE_8"] = "3Same";
    refresh();
    ASSERT_EQ(row(1).caption, "Same");
    ASSERT_EQ(row(2).caption, "Same");
    ASSERT_EQ(sym(1).picture, f().SymbolBild[1]);
    ASSERT_NE(f().SymbolBild[1], f().SymbolBild[3]) << "the symbols were not loaded";
    // Brings MESSAGE_8 to row 1. Its text equals the one already there, so symbol 1 remains
    // although the message carries a 3.
    bar().operatorMove(2);
    EXPECT_EQ(row(1).caption, "Same");
    EXPECT_EQ(sym(1).picture, f().SymbolBild[1]);
}

TEST_F(MessageList, FailingCaptionReadCountsAsDifferent) {
    init();
    messages(3);
    refresh();
    kit.takeWrites();
    // With the old caption unknown, the row can't be taken as unchanged and is written again; rows
    // 1 and 3 still compare equal.
    kit.failOn("InfoText", 2, "getCaption");
    panel->onScrollBarEvent(scrollbar::ChangeEvent);
    const std::vector<std::string> r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(tagOf(r[0]), "V2 TexteAnzeigen");
    EXPECT_EQ(kit.takeWrites(), 2) << "row 2's caption and symbol rewritten";
    EXPECT_EQ(row(2).caption, "Msg 2");
}

TEST_F(MessageList, FailingPositionReadFailsEveryStepThatMapsARow) {
    init();
    messages(3);
    refresh();
    kit.takeWrites();
    // Properties of the bar are named by their dispatch number here, where the labels use names
    // such as getCaption.
    kit.failOn("ScrollBar", 0, "get" + std::to_string(scrollbar::Position));
    panel->onScrollBarEvent(scrollbar::ChangeEvent);
    // Comparison, caption write and symbol write of each of the three rows with a message.
    EXPECT_EQ(reports().size(), 9u);
    // The rows stay as they were, and the five without a message add no reports because they never
    // need the position.
    EXPECT_EQ(shownRows(), expectedRows({3, 2, 1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(kit.takeWrites(), 0);
}

TEST_F(MessageList, SymbolOutsideThePicturesShowsTheTextWithThePreviousSymbol) {
    init();
    profile.values = {{"NO_OF_MESSAGES", "1"}, {"MESSAGE_1", "1first"}};
    refresh();
    const Picture before = sym(1).picture;
    ASSERT_NE(before, nullptr) << "the symbols were not loaded";
    // The digit 7 lies outside the loaded symbols. The caption is written in a step of its own, so
    // the new text appears even though the symbol step fails.
    write({{"NO_OF_MESSAGES", "1"}, {"MESSAGE_1", "7second"}});
    refresh();
    const std::vector<std::string> r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0],
              "Number:9 Description:Subscript out of range ESource:Ver2EFunction:V2 TexteAnzeigen");
    EXPECT_EQ(row(1).caption, "second");
    EXPECT_EQ(sym(1).picture, before);
}

TEST_F(MessageList, PositionBeyondTheRangeShowsEmptyRowsAndReportsNegativeNumbers) {
    init();
    messages(3);
    refresh();
    bar().rawMove(3);  // rows map to 1, 0, -1
    const std::vector<std::string> r = reports();
    EXPECT_EQ(row(1).caption, "Msg 1");
    EXPECT_EQ(row(2).caption, "") << "message 0 is the empty entry";
    EXPECT_EQ(sym(2).picture, f().SymbolBild[0]);
    // The caption is the one from before the move: with three messages at position 1, row 3 showed
    // message 1.
    EXPECT_EQ(row(3).caption, "Msg 1") << "a failed row keeps its caption";
    EXPECT_EQ(r.size(), 3u) << "comparison, caption and symbol of row 3";
    EXPECT_TRUE(
        std::all_of(r.begin(), r.end(), [](auto& x) { return tagOf(x) == "V2 TexteAnzeigen"; }));
    // Visibility follows from the number of messages, not from the mapped one, and row 3 is within
    // the three.
    EXPECT_TRUE(row(3).visible);
}

TEST_F(MessageList, FailingVisibilityReadShowsTheRowAgain) {
    init();
    messages(2);
    refresh();
    kit.takeWrites();
    // Row 5 has no message and is already hidden. When its state can't be read it is taken as
    // visible, so text and symbol are hidden once more, while the other empty rows need no write.
    kit.failOn("InfoText", 5, "getVisible");
    panel->onScrollBarEvent(scrollbar::ChangeEvent);
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(kit.takeWrites(), 2) << "row 5 hidden again, text and symbol";
    EXPECT_FALSE(row(5).visible);
}

}  // namespace ver2::test
