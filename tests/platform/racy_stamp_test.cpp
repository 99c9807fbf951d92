// SPDX-License-Identifier: Apache-2.0
// Racily clean stamps: a file rewritten in place with the same size within one step of the
// file-time clock keeps an identical stamp. The stamps are injected (this machine's kernel may
// keep fine-grained times); the update must arrive with the next refresh wherever the write
// lands, and an unchanged file must still cost no read block and no display write.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/linux/FileVersion.h"
#include "platform/linux/LinuxServices.h"
#include "tests/fakes/FakePanel.h"
#include "tests/fakes/FileSource.h"

namespace ver2::test {
namespace {

constexpr int64_t kT = 1'700'000'000'000'000'000;  // the file's times, ns since the epoch
constexpr int64_t kGranularity = 4'000'000;        // one step of the file-time clock

std::string values(int fans) {
    return "[MB_DIAG_CURRENT]\nIPC_FANS=" + std::to_string(fans) +
           "\nNO_OF_MESSAGES=1\nMESSAGE_1=1Fans " + std::to_string(fans) + "\n";
}

// One file whose stamp never changes (same inode, size and times) while its content does, as
// an in-place rewrite of the same size within one clock step leaves it; modified at kT, and
// the clock still there.
FakeFileSource frozenSource() {
    FakeFileSource source({values(1)});
    source.frozenStamp = true;
    source.modifiedNs = source.now = kT;
    source.granularity = kGranularity;
    return source;
}

TEST(RacyStamp, IsAStampReadWithinTheGranularityOfTheLastChange) {
    FileStamp s;
    s.modifiedNs = kT;
    s.changedNs = kT + 5 * kGranularity;  // a later change of status writes no data
    EXPECT_TRUE(racilyClean(s, kT, kGranularity));
    EXPECT_TRUE(racilyClean(s, kT + kGranularity, kGranularity));
    EXPECT_FALSE(racilyClean(s, kT + kGranularity + 1, kGranularity));
    EXPECT_TRUE(racilyClean(s, kT - 1'000'000'000, kGranularity)) << "a time in the future";
    // Whole-second times come from a file system that keeps seconds only.
    s.modifiedNs = s.changedNs = 1'700'000'000'000'000'000;
    EXPECT_EQ(FileSource::system().granularityNs(s), 2'000'000'000);
    s.changedNs += 1;
    EXPECT_LT(FileSource::system().granularityNs(s), 1'000'000'000);
}

TEST(RacyStamp, TheProfileCacheComparesContentUntilTheStampIsPastTheGranularity) {
    CodePage cp{"WINDOWS-1252"};
    FakeFileSource source = frozenSource();
    ProfileReader reader(cp, source);
    auto fans = [&] { return reader.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, "C:\\v.ini"); };
    EXPECT_EQ(fans(), 1);
    source.rewrite(values(2));
    EXPECT_EQ(fans(), 2) << "an identical racy stamp hid the rewrite";
    source.now = kT + 10 * kGranularity;
    EXPECT_EQ(fans(), 2);  // compared once more, now past the granularity: clean
    const int reads = source.reads;
    EXPECT_EQ(fans(), 2);
    EXPECT_EQ(source.reads, reads) << "a clean stamp was not trusted";
}

enum class WriteAt {
    BeforeTheRefresh,
    BeforeTheFirstLookup,  // after the attribute read of step 1
    BeforeTheReset,        // after the item statuses
    AfterTheReset,         // before the message count
    AfterTheRefresh,
};

struct Interleaving {
    WriteAt at;
    bool nextRefreshPastGranularity;
};

void PrintTo(const Interleaving& i, std::ostream* os) {
    static const char* const names[] = {"before the refresh", "before the first lookup",
                                        "before the reset", "after the reset", "after the refresh"};
    *os << "write " << names[static_cast<int>(i.at)] << ", next refresh "
        << (i.nextRefreshPastGranularity ? "past" : "within") << " the granularity";
}

// The panel on the Linux files service and profile reader over the frozen source; the profile
// fake answers from the reader, logs the lookups and runs the write at its hook.
class RacyRefresh : public FakePanelTest, public ::testing::WithParamInterface<Interleaving> {
  protected:
    RacyRefresh() : linuxFiles(cp, source), reader(cp, source) {
        profile.forwardTo = &reader;
        panel = std::make_unique<Ver2>(Platform{kit, box, screen, pictures, linuxFiles, scripting,
                                                clock, profile, environment});
    }

    CodePage cp{"WINDOWS-1252"};
    FakeFileSource source = frozenSource();
    LinuxFiles linuxFiles;
    ProfileReader reader;
};

TEST_P(RacyRefresh, TheRewriteArrivesWithTheNextRefreshAndAnUnchangedFileCostsNothing) {
    const Interleaving c = GetParam();
    init();
    refresh();  // reads version 1; the reset records a racily clean stamp
    ASSERT_EQ(f().DiagStatus[2], 1);

    // Each rewrite keeps size and stamp. The first one makes the next refresh run its read
    // block; the second lands at the point under test.
    source.rewrite(values(3));
    const auto rewrite = [&] { source.rewrite(values(2)); };
    switch (c.at) {
        case WriteAt::BeforeTheRefresh:
            rewrite();
            break;
        case WriteAt::BeforeTheFirstLookup:
            profile.hookKey = "IPC_FANS";
            break;
        case WriteAt::BeforeTheReset:
            profile.hookKey = "UPS_STATE_OF_CHARGE", profile.hookAfter = true;
            break;
        case WriteAt::AfterTheReset:
            profile.hookKey = "NO_OF_MESSAGES";
            break;
        case WriteAt::AfterTheRefresh:
            break;
    }
    if (c.at != WriteAt::BeforeTheRefresh && c.at != WriteAt::AfterTheRefresh)
        profile.hook = rewrite;
    refresh();
    EXPECT_FALSE(profile.hook) << "the write did not happen";
    if (c.at == WriteAt::AfterTheRefresh) rewrite();

    if (c.nextRefreshPastGranularity) source.now = kT + 10 * kGranularity;
    refresh();
    EXPECT_EQ(f().DiagStatus[2], 2) << "the rewrite was missed";
    EXPECT_EQ(f().MeldungText[1], "Fans 2");

    kit.takeWrites();
    const std::size_t lookups = profile.lookups.size();
    refresh();  // nothing new
    EXPECT_EQ(profile.lookups.size(), lookups) << "an unchanged file ran the read block";
    EXPECT_EQ(kit.takeWrites(), 0);
    if (c.nextRefreshPastGranularity) {
        const int reads = source.reads;
        refresh();
        EXPECT_EQ(source.reads, reads) << "a clean stamp still had its content compared";
    }
    EXPECT_TRUE(reports().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryInterleaving, RacyRefresh,
                         ::testing::Values(Interleaving{WriteAt::BeforeTheRefresh, false},
                                           Interleaving{WriteAt::BeforeTheRefresh, true},
                                           Interleaving{WriteAt::BeforeTheFirstLookup, false},
                                           Interleaving{WriteAt::BeforeTheFirstLookup, true},
                                           Interleaving{WriteAt::BeforeTheReset, false},
                                           Interleaving{WriteAt::BeforeTheReset, true},
                                           Interleaving{WriteAt::AfterTheReset, false},
                                           Interleaving{WriteAt::AfterTheReset, true},
                                           Interleaving{WriteAt::AfterTheRefresh, false},
                                           Interleaving{WriteAt::AfterTheRefresh, true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace ver2::test
