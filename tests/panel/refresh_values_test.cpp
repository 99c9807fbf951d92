// SPDX-License-Identifier: Apache-2.0
// The values reader: when it reads, what it stores, the stale warning, the scroll bar range and
// its failure paths, with fakes of the file, scripting and clock services.
#include <algorithm>

#include "tests/fakes/FakePanel.h"

namespace ver2::test {

namespace {
// Drives the reader of the values file through fakes of the file attributes, the scripting lookup
// that dates the file, the key lookup and the clock. A file more than 20 minutes old sets the
// statuses to 0 and adds kWarning to the messages. From a fresh file the statuses are read first,
// then the archive flag is reset, then the messages are read; the flag set again brings on the
// next read. The message count in turn decides the scroll bar range and which message a row shows.
// Tests prepare the fakes, call refresh() and compare fields, widget writes and reports.
const std::string kWarning = "Last entry is older then 20 minutes";

// Gives the six status keys one value, so a single item can speak for the rest. The charge stays
// at 77 whatever v is, which lets a test tell it apart from the statuses.
std::map<std::string, std::string> statuses(const std::string& v) {
    return {{"IPC_FANS", v}, {"IPC_VOLTAGE", v}, {"IPC_CMOS_BAT", v},          {"IPC_HARDDISK", v},
            {"IPC_TEMP", v}, {"UPS_WORKING", v}, {"UPS_STATE_OF_CHARGE", "77"}};
}

// Cuts each report down to routine and marker but keeps the order, so a test can also check which
// step failed first.
std::vector<std::string> tags(const std::vector<std::string>& reports) {
    std::vector<std::string> out;
    for (const std::string& r : reports) out.push_back(tagOf(r));
    return out;
}
}  // namespace

using ValuesReader = FakePanelTest;

// The age is in microseconds, so the case of 20 minutes + 1 lies one microsecond past the limit. A
// negative age means a file dated in the future.
struct AgeCase {
    int64_t age;
    bool stale;
    friend void PrintTo(const AgeCase& c, std::ostream* os) { *os << "age " << c.age << " us"; }
};
class StaleBoundary : public FakePanelTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(StaleBoundary, OnlyMoreThanTwentyMinutesCountsAsStale) {
    init();
    write(statuses("2"));
    age(GetParam().age);
    refresh();
    // The file says 2, so 0 can only come from the stale path. No NO_OF_MESSAGES key is written,
    // which makes the warning the sole possible message.
    EXPECT_EQ(f().DiagStatus[2], GetParam().stale ? 0 : 2);
    EXPECT_EQ(f().MeldungAnzahl, GetParam().stale ? 1 : 0);
    EXPECT_TRUE(reports().empty());
}
INSTANTIATE_TEST_SUITE_P(Ages, StaleBoundary,
                         ::testing::Values(AgeCase{20 * kMinute, false},
                                           AgeCase{20 * kMinute + 1, true},
                                           AgeCase{20 * kMinute + kSecond, true},
                                           AgeCase{19 * kMinute, false}, AgeCase{-kMinute, false},
                                           AgeCase{-400 * 86400 * kSecond, false}));

TEST_F(ValuesReader, ReadsEveryKeyIntoItsItemAndCopiesTemp) {
    init();
    write({{"IPC_FANS", "2"},
           {"IPC_VOLTAGE", "3"},
           {"IPC_CMOS_BAT", "1"},
           {"IPC_HARDDISK", "4"},
           {"IPC_TEMP", "0"},
           {"UPS_WORKING", "70000"},
           {"UPS_STATE_OF_CHARGE", "55"}});
    // Item 1 has no key in the file; the refresh copies it from the value set here.
    panel->setTemp(-7);
    refresh();
    // Entry 0 belongs to item 1, since DiagStatus counts from 1. A value too large for 16 bits
    // keeps its low 16 bits when read: 70000 - 65536 = 4464.
    const int16_t expected[] = {-7, 2, 3, 1, 4, 0, 4464, 55};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(f().DiagStatus[i], expected[i - 1]) << "item " << i;
    EXPECT_FALSE(f().ErstesLesen);
    EXPECT_EQ(files.attributes, 0) << "the archive flag was not reset";
    EXPECT_TRUE(reports().empty());
}

// The stale cycle: first refresh stale, stale again, fresh again.
TEST_F(ValuesReader, StaleWarningIsAppendedOnceAndGoesWhenTheFileIsFreshAgain) {
    init();
    write(statuses("2"));
    messages(2);
    refresh();  // fresh: read everything
    ASSERT_EQ(f().MeldungAnzahl, 2);
    EXPECT_EQ(f().DiagStatus[8], 77);

    // The values are replaced directly and not through write(), so the archive flag stays cleared.
    // A status of 3 afterwards would show that the file had been read although nothing announced
    // it.
    profile.values = statuses("3");  // the service stops writing; the file ages
    age(21 * kMinute);
    refresh();
    for (int i = 2; i <= 7; ++i) EXPECT_EQ(f().DiagStatus[i], 0) << "item " << i;
    EXPECT_EQ(f().DiagStatus[8], 77) << "the charge keeps its last value";
    ASSERT_EQ(f().MeldungAnzahl, 3);
    EXPECT_EQ(f().MeldungText[2], "Msg 2") << "old messages are kept while stale";
    EXPECT_EQ(f().MeldungText[3], kWarning);
    EXPECT_EQ(f().MeldungSymbol[3], 1);
    EXPECT_EQ(row(1).caption, kWarning) << "the warning comes first";

    refresh();
    EXPECT_EQ(f().MeldungAnzahl, 3) << "warning appended twice";

    // A fresh file read again replaces the message list, so the count returns from 3 to 2 and the
    // warning goes with the old entries.
    write(statuses("1"));
    messages(2, "2New ");
    age(0);
    refresh();
    EXPECT_EQ(f().MeldungAnzahl, 2);
    EXPECT_EQ(f().MeldungText[2], "New 2");
    EXPECT_EQ(f().DiagStatus[5], 1);
    // Rows run from the newest message down: row 1 shows the highest number. A "-" stands for a
    // row without a message.
    EXPECT_EQ(shownRows(),
              (std::vector<std::string>{"New 2", "New 1", "-", "-", "-", "-", "-", "-"}));
    EXPECT_TRUE(reports().empty());
}

// On the first refresh the messages are read even from a stale file, since there are no older ones
// to keep. The statuses are still set to 0, and the warning takes index 3 + 1 = 4.
TEST_F(ValuesReader, FirstStaleRefreshReadsTheMessagesAndAppendsTheWarningAfterThem) {
    init();
    write(statuses("2"));
    messages(3);
    age(60 * kMinute);
    refresh();
    EXPECT_EQ(f().DiagStatus[3], 0);
    ASSERT_EQ(f().MeldungAnzahl, 4);
    EXPECT_EQ(f().MeldungText[3], "Msg 3");
    EXPECT_EQ(f().MeldungText[4], kWarning);
    EXPECT_EQ(files.attempts, 0) << "a stale file is not reset";
}

// With the archive flag cleared and the file still fresh, the read block is skipped, and with it
// the three scroll bar writes. The value from setTemp() is handled outside that block and so still
// reaches the display.
TEST_F(ValuesReader, SkippedReadBlockReadsNothingButStillShowsANewTemp) {
    init();
    write(statuses("1"));
    refresh();
    const std::size_t reads = profile.lookups.size();
    ASSERT_EQ(files.attributes, 0);
    panel->setTemp(2);
    kit.takeWrites();
    refresh();
    EXPECT_EQ(profile.lookups.size(), reads) << "values read although the file was not written";
    EXPECT_EQ(kit.pictureBox(1)->backColor, 0x00FFFF);
    EXPECT_EQ(kit.takeWrites(), 2) << "only the cabinet's field colour and picture";
    refresh();
    EXPECT_EQ(kit.takeWrites(), 0) << "a refresh that finds nothing new wrote something";
    EXPECT_TRUE(reports().empty());
}

TEST_F(ValuesReader, ArchiveFlagAloneTriggersTheReadAfterTheFirstRefresh) {
    init();
    write(statuses("1"));
    refresh();
    write(statuses("3"));
    refresh();
    EXPECT_EQ(f().DiagStatus[4], 3);
    // One reset for each of the two reads.
    EXPECT_EQ(files.attempts, 2);
}

struct CountCase {
    const char* count;  // nullptr: key missing
    int64_t age;
    int16_t expected;
    friend void PrintTo(const CountCase& c, std::ostream* os) {
        *os << (c.count ? c.count : "missing") << (c.age ? " stale" : " fresh");
    }
};
class MessageCount : public FakePanelTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(MessageCount, NegativeOrMissingCountMeansNoMessagesButTheWarning) {
    init();
    // A message is present in the file, so a count wrongly taken as 1 would bring its text into
    // the list.
    write({{"MESSAGE_1", "1x"}});
    if (GetParam().count) profile.values["NO_OF_MESSAGES"] = GetParam().count;
    age(GetParam().age);
    refresh();
    // A negative count becomes 0 before the warning is added: -3 on a stale file ends at 0 + 1 =
    // 1, not at -2.
    EXPECT_EQ(f().MeldungAnzahl, GetParam().expected);
    if (GetParam().expected == 1) {
        EXPECT_EQ(f().MeldungText[1], kWarning);
    }
}
INSTANTIATE_TEST_SUITE_P(Counts, MessageCount,
                         ::testing::Values(CountCase{"-3", 0, 0}, CountCase{nullptr, 0, 0},
                                           CountCase{"-3", 30 * kMinute, 1},
                                           CountCase{nullptr, 30 * kMinute, 1}));

struct ParseCase {
    const char* value;  // nullptr: entry missing
    int16_t symbol;
    const char* text;
    friend void PrintTo(const ParseCase& c, std::ostream* os) {
        *os << (c.value ? c.value : "missing");
    }
};
class MessageParsing : public FakePanelTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(MessageParsing, SymbolIsTheFirstCharacterAndTextTheRest) {
    init();
    profile.values["NO_OF_MESSAGES"] = "1";
    if (GetParam().value) profile.values["MESSAGE_1"] = GetParam().value;
    refresh();
    EXPECT_EQ(f().MeldungSymbol[1], GetParam().symbol);
    EXPECT_EQ(f().MeldungText[1], GetParam().text);
}
// The first character is dropped from the text even when it is no digit: "Disk full" gives symbol
// 0 and "isk full". A character is not a byte: the two bytes of the leading \xc3\xa9 go together,
// so the text never starts in the middle of a UTF-8 sequence. A missing entry gives symbol 0 and
// no text.
INSTANTIATE_TEST_SUITE_P(Values, MessageParsing,
                         ::testing::Values(ParseCase{"3Fan 2 slow", 3, "Fan 2 slow"},
                                           ParseCase{"0 ok", 0, " ok"},
                                           ParseCase{"Disk full", 0, "isk full"},
                                           ParseCase{"4", 4, ""}, ParseCase{"9x", 9, "x"},
                                           ParseCase{nullptr, 0, ""},
                                           ParseCase{"\xc3\xa9t\xc3\xa9", 0, "t\xc3\xa9"},
                                           ParseCase{"2\xe2\x82\xac 5", 2, "\xe2\x82\xac 5"}));

// position and maximum are the values expected after the refresh. count is what the file holds,
// without the warning that a stale age adds.
struct ScrollCase {
    int count;
    int64_t age;
    int16_t positionBefore;
    int16_t maximum, position;
    bool shown;
    friend void PrintTo(const ScrollCase& c, std::ostream* os) {
        *os << c.count << " messages at " << c.positionBefore << (c.age ? " stale" : "");
    }
};
class ScrollRange : public FakePanelTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollRange, ScrollBarIsShownOnlyForMoreThanEightMessagesAndKeptInRange) {
    const ScrollCase c = GetParam();
    init();
    messages(c.count);
    age(c.age);
    bar().position = c.positionBefore;
    // Taken before the refresh because init() may already have raised the counter; the test asks
    // for exactly one more.
    const int refreshes = bar().refreshes;
    refresh();
    EXPECT_EQ(bar().maximum, c.maximum);
    EXPECT_EQ(bar().position, c.position);
    EXPECT_EQ(bar().visible, c.shown);
    EXPECT_EQ(bar().enabled, c.shown);
    EXPECT_EQ(bar().refreshes, refreshes + 1);
    EXPECT_TRUE(reports().empty());
}
// Eight rows are on show, so the last useful position is count - 7: with 9 messages 5 is pulled
// back to 2, while with 12 messages 4 may stay. The maximum does not fall below 8, even for no
// messages. Eight messages in a stale file become 9 with the warning, which is enough to show the
// bar.
INSTANTIATE_TEST_SUITE_P(
    Counts, ScrollRange,
    ::testing::Values(ScrollCase{9, 0, 5, 9, 2, true}, ScrollCase{9, 0, 2, 9, 2, true},
                      ScrollCase{9, 0, 1, 9, 1, true}, ScrollCase{12, 0, 4, 12, 4, true},
                      ScrollCase{8, 0, 1, 8, 1, false}, ScrollCase{8, 0, 3, 8, 1, false},
                      ScrollCase{8, 25 * kMinute, 1, 9, 1, true},
                      ScrollCase{0, 0, 1, 8, 1, false}));

TEST_F(ValuesReader, ScrollBarIsHiddenAgainWhenTheListShrinks) {
    init();
    messages(12);
    refresh();
    // Position 5 is the last one for 12 messages (12 - 7). After the list shrinks to 4 it would
    // point past the end, so the refresh has to bring it back to 1.
    bar().operatorMove(5);
    messages(4);
    refresh();
    EXPECT_FALSE(bar().visible);
    EXPECT_FALSE(bar().enabled);
    EXPECT_EQ(bar().position, 1);
    EXPECT_EQ(bar().maximum, 8);
}

// failures is how many resets fail before one succeeds, so attempts is one more, and there is one
// pause per failure.
struct ResetCase {
    int failures;
    int attempts;
    std::size_t pauses;
    friend void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.failures << " failures"; }
};
class AttributeReset : public FakePanelTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(AttributeReset, FailedAttemptsAreRetriedSilentlyHalfASecondApart) {
    init();
    write(statuses("2"));
    messages(3);
    files.failingResets = GetParam().failures;
    refresh();
    EXPECT_EQ(files.attempts, GetParam().attempts);
    EXPECT_EQ(clock.sleeps, std::vector<int>(GetParam().pauses, 500));
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(f().MeldungAnzahl, 3);
    EXPECT_FALSE(f().ErstesLesen);
}
// Five failures are the most that still end well: the sixth attempt succeeds after five pauses.
INSTANTIATE_TEST_SUITE_P(Failures, AttributeReset,
                         ::testing::Values(ResetCase{0, 1, 0}, ResetCase{1, 2, 1},
                                           ResetCase{5, 6, 5}));

// The pause also follows the last failed attempt, hence six of them. Giving up ends the refresh
// between the statuses and the messages. ErstesLesen stays true, so the next refresh reads in
// full.
TEST_F(ValuesReader, ResetThatFailsSixTimesReportsOnceAndEndsTheRefresh) {
    init();
    write(statuses("2"));
    messages(3);
    files.failingResets = 100;
    refresh();
    EXPECT_EQ(files.attempts, 6);
    EXPECT_EQ(clock.sleeps, std::vector<int>(6, 500));
    EXPECT_EQ(files.resetPath, f().WerteDatei);
    EXPECT_EQ(reports(), std::vector<std::string>{"Number:0 Description: ESource:EFunction:"
                                                  "V2 WerteLesen # 632 # " +
                                                  f().WerteDatei});
    EXPECT_EQ(f().DiagStatus[2], 2) << "the statuses were read before the reset";
    EXPECT_EQ(f().MeldungAnzahl, 0) << "the messages are read only after the reset";
    EXPECT_TRUE(f().ErstesLesen);
    EXPECT_EQ(kit.takeWrites(), 0) << "the display was touched after giving up";

    files.failingResets = 0;
    refresh();  // the next refresh tries again and completes
    EXPECT_EQ(f().MeldungAnzahl, 3);
    EXPECT_EQ(files.attributes, 0);
    EXPECT_FALSE(f().ErstesLesen);
    EXPECT_TRUE(reports().empty());
}

// The attribute query fails under marker 1 with 53, and the lookup that dates the file fails under
// 3 and 4, where 424 is the runtime's "Object required". Without a date the file counts as stale,
// so its flag is not reset.
TEST_F(ValuesReader, MissingFileReportsUnderOneThreeAndFourAndCountsAsStale) {
    init();
    files.missing = true;
    scripting.found = false;
    refresh();
    const std::vector<std::string> r = reports();
    EXPECT_EQ(tags(r), (std::vector<std::string>{"V2 WerteLesen # 1", "V2 WerteLesen # 3",
                                                 "V2 WerteLesen # 4"}));
    EXPECT_EQ(numberOf(r[0]), "53");
    EXPECT_EQ(numberOf(r[2]), "424");
    EXPECT_EQ(f().DiagStatus[2], 0);
    EXPECT_EQ(f().MeldungAnzahl, 1);
    EXPECT_EQ(f().MeldungText[1], kWarning);
    EXPECT_EQ(files.attempts, 0);
}

// Marker 1 is absent because the file service still finds the file. Marker 2, the creation of the
// object, fails instead, and the steps that use the object fail after it.
TEST_F(ValuesReader, MissingScriptingObjectReportsFromItsCreationOn) {
    init();
    scripting.available = false;
    refresh();
    EXPECT_EQ(tags(reports()), (std::vector<std::string>{"V2 WerteLesen # 2", "V2 WerteLesen # 3",
                                                         "V2 WerteLesen # 4"}));
    EXPECT_EQ(f().MeldungText[f().MeldungAnzahl], kWarning) << "an unknown age counts as stale";
}

// The array ends at message 1000. Messages 1001 and 1002 are refused twice each, which makes 4
// reports, and the two rows that would show them add 3 each: 4 + 6 = 10.
TEST_F(ValuesReader, MessagesBeyondTheArrayAreReportedTwiceEachAndNeverStored) {
    init();
    messages(1002);
    refresh();
    std::vector<std::string> r = reports();
    const auto under = [&](const std::string& tag) {
        return std::count_if(r.begin(), r.end(), [&](auto& x) { return tagOf(x) == tag; });
    };
    EXPECT_EQ(under("V2 WerteLesen # 71"), 4);
    EXPECT_EQ(numberOf(r[0]), "9");
    EXPECT_EQ(f().MeldungText[1000], "Msg 1000");
    // The count is not cut to the size of the array, so the range still covers messages that could
    // not be stored.
    EXPECT_EQ(bar().maximum, 1002);
    // Rows 1 and 2 map to messages 1002 and 1001: comparison, caption and picture fail.
    EXPECT_EQ(under("V2 TexteAnzeigen"), 6);
    EXPECT_EQ(row(3).caption, "Msg 1000");
    EXPECT_EQ(r.size(), 10u);
}

// The warning would go to index 1002. Three accesses to it are refused, and the tag carries 1001,
// the count before the increase. The count rises all the same.
TEST_F(ValuesReader, StaleWarningBeyondTheArrayIsReportedUnderItsCount) {
    init();
    messages(1001);
    age(21 * kMinute);
    refresh();
    std::vector<std::string> r = reports();
    EXPECT_EQ(std::count_if(r.begin(), r.end(),
                            [](auto& x) { return tagOf(x) == "V2 WerteLesen # 72 1001"; }),
              3);
    EXPECT_EQ(f().MeldungAnzahl, 1002);
}

// The count takes the largest 16-bit value. Messages 1001 to 32767 are refused twice each, giving
// 63534 reports. Two additions then pass 32767, the loop counter's and the one for the warning;
// each is reported once and the count keeps its value.
TEST_F(ValuesReader, SixteenBitOverflowsAreReportedNotWrapped) {
    init();
    profile.values["NO_OF_MESSAGES"] = "32767";
    files.attributes = attr::Archive;
    age(21 * kMinute);
    refresh();
    std::vector<std::string> r = reports();
    const auto reportsOf = [&](const std::string& tag, const std::string& number) {
        return std::count_if(r.begin(), r.end(),
                             [&](auto& x) { return tagOf(x) == tag && numberOf(x) == number; });
    };
    EXPECT_EQ(reportsOf("V2 WerteLesen # 71", "9"), 2 * (32767 - 1000));
    EXPECT_EQ(reportsOf("V2 WerteLesen # 71", "6"), 1) << "the loop counter passing 32767";
    EXPECT_EQ(reportsOf("V2 WerteLesen # 72 32767", "6"), 1) << "the warning's count increase";
    EXPECT_EQ(f().MeldungAnzahl, 32767);
}

// The range check adds to the position, which overflows at 32767. The failed check counts as out
// of range, so the position is set to the last useful one, 9 - 7 = 2.
TEST_F(ValuesReader, PositionOverflowIsReportedAndThePositionSetBack) {
    init();
    messages(9);
    bar().position = 32767;
    refresh();
    const std::vector<std::string> r = reports();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0], "Number:6 Description:Overflow ESource:Ver2EFunction:V2 WerteLesen # 73");
    EXPECT_EQ(bar().position, 2);
}

// The bar is already hidden, so a working read would leave Visible alone. The failed read counts
// as a difference and Visible is written once more, one write above the usual three.
TEST_F(ValuesReader, FailingScrollBarReadCountsAsTrue) {
    init();
    messages(3);
    refresh();
    ASSERT_FALSE(bar().visible);
    kit.takeWrites();
    kit.failOn("ScrollBar", 0, "get" + std::to_string(scrollbar::Visible));
    // Sets only the archive flag: the values stay the same, but the read block runs and reaches
    // the scroll bar.
    files.attributes = attr::Archive;
    refresh();
    EXPECT_EQ(tags(reports()), std::vector<std::string>{"V2 WerteLesen # 73"});
    EXPECT_EQ(kit.takeWrites(), 4) << "maximum, position, the forced Visible, refresh";
    EXPECT_FALSE(bar().visible);
}

// Without init() the outcome is that of a missing file: three reports, statuses at 0 and the
// warning as the only message. The file service is asked exactly once.
TEST_F(ValuesReader, RefreshBeforeAnyInitialisationTreatsTheFileAsMissing) {
    files.missing = true;
    scripting.found = false;
    refresh();
    EXPECT_EQ(files.seen, std::vector<std::string>{""});
    EXPECT_EQ(reports().size(), 3u);
    EXPECT_EQ(f().DiagStatus[2], 0);
    EXPECT_EQ(f().MeldungAnzahl, 1) << "stale: the warning, but no messages read";
}

// Rows, pictures and labels are compared before they are written, so equal values cost nothing.
// The three writes left over are the base on which the write counts of other tests build.
TEST_F(ValuesReader, RereadWithUnchangedValuesWritesOnlyTheScrollBarRange) {
    init();
    write(statuses("2"));
    messages(3);
    refresh();
    kit.takeWrites();
    files.attributes = attr::Archive;  // rewritten with the same content
    refresh();
    EXPECT_EQ(kit.takeWrites(), 3) << "maximum, position and refresh only";
}

}  // namespace ver2::test
