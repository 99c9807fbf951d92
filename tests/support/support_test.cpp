// SPDX-License-Identifier: Apache-2.0
// The failure convention, the report text, the INI readers and the environment lookup, on
// fake services so each answer of the platform can be chosen.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/BoundedArray.h"
#include "support/FehlerMeldung.h"
#include "support/Guard.h"
#include "support/IniReaders.h"
#include "support/Int16.h"
#include "tests/fakes/Environment.h"
#include "tests/fakes/MessageBox.h"
#include "tests/fakes/Profile.h"

namespace ver2::test {
namespace {

// The support routines use only the message box, the profile and the environment.
struct SupportServices {
    // Collects each report text in `reports` in order of arrival, so a test can compare wording,
    // order and the absence of reports.
    RecordingMessageBox box;
    FakeProfile profile;  // values answer in every section
    FakeEnvironment environment;
};

// The pieces are joined without any adjustment: nothing separates the source from "EFunction:",
// and the blank before "ESource:" stays even when the description is empty. The second case holds
// both rules with empty texts and a negative number too large for 16 bits.
TEST(ReportText, ComposesEightPiecesWithSourceRunningIntoEFunction) {
    EXPECT_EQ(fehlerText(53, "File not found", "Ver2", "V2 BildShow Let"),
              "Number:53 Description:File not found ESource:Ver2EFunction:V2 BildShow Let");
    EXPECT_EQ(fehlerText(-2147221504, "", "", "PosObjekt"),
              "Number:-2147221504 Description: ESource:EFunction:PosObjekt");
}

// Each g(...) call is one statement of a routine. A raise ends only the lambda it happens in and
// is turned into a report; the next call runs as usual.
TEST(Guard, ReportsEachFailingStatementInOrderAndCompletesTheRoutine) {
    RecordingMessageBox box;
    int completed = 0;
    {
        Guard g{box, "V2 Test"};
        g([] { raise(9, "Subscript out of range", "Ver2"); });
        g([&] { ++completed; });
        g([] { raise(-5, "first", "A"); });
        g([] { raise(6, "Overflow", "Ver2"); });
        g([&] { ++completed; });
    }
    // Five statements, three of them raise, so the two increments must both have run, including
    // the one after the last failure.
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(box.reports,
              (std::vector<std::string>{
                  "Number:9 Description:Subscript out of range ESource:Ver2EFunction:V2 Test",
                  "Number:-5 Description:first ESource:AEFunction:V2 Test",
                  "Number:6 Description:Overflow ESource:Ver2EFunction:V2 Test"}));
}

// A condition that raises counts as true: g.test reports the failure and the branch is taken.
TEST(Guard, FailingConditionRunsTheGuardedBranchAndAFailedAssignmentLeavesItsTarget) {
    RecordingMessageBox box;
    Guard g{box, "T"};
    int target = 7;
    // 40000 is above 32767, so checked16 raises before the assignment happens and the target keeps
    // its 7.
    g([&] { target = checked16(40000); });
    EXPECT_EQ(target, 7);
    bool branch = false;
    // The return type has to be spelled out: the body holds no return statement, so it would be
    // deduced as void.
    if (g.test([&]() -> bool { raise(424, "Object required", "Ver2"); })) branch = true;
    EXPECT_TRUE(branch);
    // One report from the failed assignment and one from the failed condition.
    EXPECT_EQ(box.reports.size(), 2u);
}

// attempt is called without a guard object, so it has no box or tag to report with; the caller
// gets true or false and decides for itself whether to call report.
TEST(Guard, QuietAttemptOnlySaysWhetherItFailedAndAGivenRecordIsReportedUnderTheTag) {
    RecordingMessageBox box;
    Guard g{box, "V2 WerteLesen # 632"};
    int done = 0;
    EXPECT_TRUE(Guard::attempt([&] { ++done; }));
    EXPECT_FALSE(Guard::attempt([] { raise(75, "Path/File access error", "Ver2"); }));
    // An exception that raise did not produce is also swallowed and answered with false; it does
    // not leave attempt.
    EXPECT_FALSE(Guard::attempt([] { throw std::runtime_error("not ours"); }));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(box.reports.empty());
    // A default record is still reported, with number 0 and empty texts: report does not filter
    // out "no error".
    g.report(ErrorRecord{});
    g.report(ErrorRecord{53, "File not found", "Ver2"});
    EXPECT_EQ(
        box.reports,
        (std::vector<std::string>{
            "Number:0 Description: ESource:EFunction:V2 WerteLesen # 632",
            "Number:53 Description:File not found ESource:Ver2EFunction:V2 WerteLesen # 632"}));
}

// LoadIniString handles the failure under its own tag and returns the empty text normally. The
// outer statement therefore completes, which is why the text changes from "untouched" to empty and
// the outer tag appears in no report.
TEST(Guard, NestedRoutineReportsUnderItsOwnTagOnly) {
    SupportServices s;
    s.profile.failFrom = 1;
    Guard outer{s.box, "V2 WerteLesen # 71"};
    std::string text = "untouched";
    outer([&] { text = LoadIniString(s.profile, s.box, "S", "K", "f.ini", false); });
    EXPECT_EQ(text, "");
    // Must be an ASSERT: the next statement indexes the first report.
    ASSERT_EQ(s.box.reports.size(), 1u);
    EXPECT_EQ(s.box.reports[0],
              "Number:75 Description:Path/File access error ESource:Ver2EFunction:LoadIniString");
}

// 32766 + 1 is the largest value that fits; one step beyond either end raises. Halves round to the
// even neighbour, so 2.5 gives 2 while 3.5 gives 4, and floor16 goes downwards, not towards zero:
// -4.17 gives -5.
TEST(Int16, ArithmeticOutsideTheRangeIsAnOverflowAndArraysCheckTheirBounds) {
    EXPECT_EQ(add16(32766, 1), 32767);
    EXPECT_THROW(add16(32767, 1), Failure);
    EXPECT_THROW(sub16(-32768, 1), Failure);
    EXPECT_EQ(round16(2.5), 2);
    EXPECT_EQ(round16(3.5), 4);
    EXPECT_EQ(floor16(-4.17), -5);
    // Both bounds are inclusive: 1000 is a valid index and 1001 is the first one refused.
    BoundedArray<int, 0, 1000> a;
    a[1000] = 1;
    try {
        a[1001] = 1;
        // Reached only if the write did not raise; without it an unchecked access would pass the
        // test unnoticed.
        FAIL() << "index 1001 accepted";
    } catch (const Failure& f) {
        EXPECT_EQ(f.record().Number, 9);
    }
}

struct IntCase {
    const char* stored;  // nullptr: key missing
    // Handed to LoadIniInteger as its last argument: whether a missing entry is to be announced.
    bool report;
    int16_t expected;
    // Whether the "not found" text is expected.
    bool box;
};

// 70000 - 65536 leaves 4464, and 65535 has all 16 bits set, which reads as -1. A missing entry
// also answers -1, so a stored 65535 is announced as not found when reporting is on.
TEST(LoadIniInteger, KeepsTheLow16BitsAndTellsAMissingEntryOnlyWhenAsked) {
    const IntCase cases[] = {
        {"70000", false, 4464, false},    {"65535", false, -1, false}, {"65535", true, -1, true},
        {nullptr, false, -1, false},      {nullptr, true, -1, true},   {"3", true, 3, false},
        {"-32768", false, -32768, false},
    };
    for (const IntCase& c : cases) {
        // Fresh services for each case, so neither the stored value nor a report carries over to
        // the next.
        SupportServices s;
        if (c.stored) s.profile.values["K"] = c.stored;
        EXPECT_EQ(LoadIniInteger(s.profile, s.box, "Sec", "K", "C:\\v.ini", c.report), c.expected)
            << (c.stored ? c.stored : "missing");
        if (c.box)
            EXPECT_EQ(s.box.reports,
                      (std::vector<std::string>{
                          "File 'C:\\v.ini' or Section [Sec] or Entry 'K' not found"}));
        else
            EXPECT_TRUE(s.box.reports.empty());
    }
}

TEST(LoadIniString, CutsAt254AndTrimsNothing) {
    SupportServices s;
    s.profile.values["Long"] = std::string(300, 'x');
    s.profile.values["Blank"] = "value  ";
    EXPECT_EQ(LoadIniString(s.profile, s.box, "S", "Long", "f", false), std::string(254, 'x'));
    EXPECT_EQ(LoadIniString(s.profile, s.box, "S", "Blank", "f", false), "value  ");
    EXPECT_EQ(LoadIniString(s.profile, s.box, "S", "Missing", "f", false), "");
    // Checked before the next call, so that the single report counted at the end can only come
    // from the read that asked for one.
    EXPECT_TRUE(s.box.reports.empty());
    EXPECT_EQ(LoadIniString(s.profile, s.box, "S", "Missing", "f", true), "");
    EXPECT_EQ(s.box.reports.size(), 1u);
}

// An unset variable and one set to nothing give the same empty text, and neither is reported; the
// caller cannot tell them apart.
TEST(GetDOSEnvironmentVariable, ReturnsTheValueWholeAndUnsetAsEmpty) {
    SupportServices s;
    s.environment.values = {{"Empty", ""},
                            {"Blank", "/tmp "},
                            {"Long", std::string(4095, 'a')},
                            {"TooLong", std::string(4096, 'a')}};
    EXPECT_EQ(GetDOSEnvironmentVariable(s.environment, s.box, "Unset"), "");
    EXPECT_EQ(GetDOSEnvironmentVariable(s.environment, s.box, "Empty"), "");
    EXPECT_EQ(GetDOSEnvironmentVariable(s.environment, s.box, "Blank"), "/tmp ");
    EXPECT_EQ(GetDOSEnvironmentVariable(s.environment, s.box, "Long").size(), 4095u);
    EXPECT_TRUE(s.box.reports.empty());
    // A value that does not fit the buffer is reported and yields the empty text.
    EXPECT_EQ(GetDOSEnvironmentVariable(s.environment, s.box, "TooLong"), "");
    ASSERT_EQ(s.box.reports.size(), 1u);
    // Only the routine's tag is compared; number and description are left open.
    EXPECT_NE(s.box.reports[0].find("EFunction:GetDOSEnvironmentVariable"), std::string::npos);
}

// The buffer counts characters as the system's wide call does, in UTF-16 units: 4 095 fit
// and 4 096 do not, whatever the characters take in UTF-8 (one unit for up to three bytes,
// two units for a character beyond U+FFFF).
TEST(GetDOSEnvironmentVariable, CountsTheLimitInUtf16UnitsForCharactersOfEveryLength) {
    const struct {
        const char* name;
        std::string character;
        std::size_t units;  // of the character
    } kinds[] = {{"one byte", "a", 1},
                 {"two bytes", "\xC3\xA4", 1},
                 {"three bytes", "\xE2\x82\xAC", 1},
                 {"four bytes", "\xF0\x9D\x84\x9E", 2}};
    // A value of exactly `units` units: "C:\" (and an "a" to make the count even) before
    // as many of the characters as fit.
    auto valueOf = [](const std::string& c, std::size_t charUnits, std::size_t units) {
        // The drive prefix takes 3 units. For two-unit characters and 4095 units, 4092 remain,
        // which is even, so 2046 characters fill it exactly; for 4096, 4093 remain, so the extra
        // "a" brings it back to 4092.
        std::string v = (units - 3) % charUnits == 0 ? "C:\\" : "C:\\a";
        // Counts units, not bytes. Starting at v.size() is right only because the prefix is plain
        // ASCII, one byte and one unit per character.
        for (std::size_t u = v.size(); u < units; u += charUnits) v += c;
        return v;
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        SupportServices s;
        s.environment.values = {{"Fits", valueOf(k.character, k.units, 4095)},
                                {"TooLong", valueOf(k.character, k.units, 4096)}};
        EXPECT_EQ(GetDOSEnvironmentVariable(s.environment, s.box, "Fits"),
                  s.environment.values["Fits"]);
        EXPECT_TRUE(s.box.reports.empty());
        EXPECT_EQ(GetDOSEnvironmentVariable(s.environment, s.box, "TooLong"), "");
        EXPECT_EQ(s.box.reports.size(), 1u);
    }
    // 2 050 characters that take 4 097 bytes are well inside the limit.
    SupportServices s;
    // 3 + 2047 characters, but 3 + 2 * 2047 = 4097 bytes: a limit counted in bytes would refuse
    // this value.
    std::string temp = "C:\\";
    for (int i = 0; i < 2047; ++i) temp += "\xC3\xA4";
    s.environment.values = {{"Temp", temp}};
    EXPECT_EQ(GetDOSEnvironmentVariable(s.environment, s.box, "Temp"), temp);
    EXPECT_TRUE(s.box.reports.empty());
}

}  // namespace
}  // namespace ver2::test
