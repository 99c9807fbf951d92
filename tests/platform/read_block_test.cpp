// SPDX-License-Identifier: Apache-2.0
// One refresh reads one version of the values file: the profile reader's read blocks, on a
// file source that swaps versions between lookups and on real files under a writer thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/FileVersion.h"
#include "platform/linux/LinuxServices.h"
#include "tests/PanelFixture.h"
#include "tests/fakes/FakePanel.h"
#include "tests/fakes/FileSource.h"

namespace ver2::test {
namespace {

namespace fs = std::filesystem;

// Version `v` of a values file: every status `v`, the charge 50 + v, and `messages` messages
// starting with the letter of the version. Versions 1 and 3 ("A" and "C") have the same size.
std::string version(int v, int messages = 3) {
    std::string s = "[MB_DIAG_CURRENT]\n";
    for (const char* key :
         {"IPC_FANS", "IPC_VOLTAGE", "IPC_CMOS_BAT", "IPC_HARDDISK", "IPC_TEMP", "UPS_WORKING"})
        s += std::string(key) + "=" + std::to_string(v) + "\n";
    s += "UPS_STATE_OF_CHARGE=" + std::to_string(50 + v) + "\n";
    s += "NO_OF_MESSAGES=" + std::to_string(messages) + "\n";
    const char letter = static_cast<char>('A' + v - 1);
    for (int n = 1; n <= messages; ++n)
        s +=
            "MESSAGE_" + std::to_string(n) + "=2" + letter + " message " + std::to_string(n) + "\n";
    return s;
}

struct BlockCase {
    const char* what;
    FakeFileSource::Swap swap;
    int replaceLeft;
    bool inBlock;
    // The version each of three lookups (IPC_FANS, UPS_STATE_OF_CHARGE, MESSAGE_1) answers
    // from; 0 for "missing".
    std::vector<int> expected;
};

const BlockCase kBlockCases[] = {
    {"outside a block each lookup reads the file as it is",
     FakeFileSource::Swap::BeforeEachStat,
     0,
     false,
     {1, 2, 3}},
    {"within a block every lookup answers from the first one's version",
     FakeFileSource::Swap::BeforeEachStat,
     0,
     true,
     {1, 1, 1}},
    {"a file replaced between stat and open is read again, not missing",
     FakeFileSource::Swap::BetweenStatAndOpen,
     1,
     false,
     {2, 2, 2}},
    {"replaced at every attempt of a first read: missing, as no version could be read",
     FakeFileSource::Swap::BetweenStatAndOpen,
     1000,
     true,
     {0, 0, 0}},
    {"replaced again and again in a block: one version, never none",
     FakeFileSource::Swap::BetweenStatAndOpen,
     3,
     true,
     {4, 4, 4}},
};

void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.what;
}

class ReadBlockTable : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ReadBlockTable, LookupsAnswerFromTheVersionTheRuleNames) {
    const BlockCase& c = GetParam();
    CodePage cp{"WINDOWS-1252"};
    FakeFileSource source({version(1), version(2), version(3), version(4), version(5)});
    ProfileReader reader(cp, source);
    source.swap = c.swap;
    source.replaceLeft = c.replaceLeft;
    const std::string file = "C:\\Temp\\MBDiagValues.ini";
    std::vector<int> got;
    {
        std::optional<ProfileReadBlock> block;
        if (c.inBlock) block.emplace(reader);
        const int fans = reader.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, file);
        const int charge = reader.getInt("MB_DIAG_CURRENT", "UPS_STATE_OF_CHARGE", -1, file);
        const std::string message = reader.getString("MB_DIAG_CURRENT", "MESSAGE_1", "", 255, file);
        got = {fans == -1 ? 0 : fans, charge == -1 ? 0 : charge - 50,
               message.empty() ? 0 : message[1] - 'A' + 1};
    }
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBlockTable, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ReadBlock, EndsWithTheOutermostBlockAndTheNextBlockReadsTheNewestVersion) {
    CodePage cp{"WINDOWS-1252"};
    FakeFileSource source({version(1), version(2), version(3)});
    ProfileReader reader(cp, source);
    const std::string file = "C:\\Temp\\MBDiagValues.ini";
    auto fans = [&] { return reader.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, file); };
    {
        const ProfileReadBlock outer(reader);
        EXPECT_EQ(fans(), 1);
        source.next();
        {
            const ProfileReadBlock inner(reader);
            EXPECT_EQ(fans(), 1);
        }
        EXPECT_EQ(fans(), 1) << "an inner block's end ended the outer one";
        EXPECT_EQ(source.stats, 1) << "later lookups of a block touched the file";
    }
    EXPECT_EQ(fans(), 2);
    source.next();
    const ProfileReadBlock again(reader);
    EXPECT_EQ(fans(), 3);
    EXPECT_EQ(source.reads, 3) << "each version is parsed once";
}

TEST(ReadBlock, AFileReplacedAtEveryAttemptAnswersFromTheLastCompleteVersion) {
    CodePage cp{"WINDOWS-1252"};
    FakeFileSource source({version(1), version(2), version(3)});
    ProfileReader reader(cp, source);
    const std::string file = "C:\\Temp\\MBDiagValues.ini";
    auto fans = [&] { return reader.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, file); };
    EXPECT_EQ(fans(), 1);
    source.swap = FakeFileSource::Swap::BetweenStatAndOpen;
    source.replaceLeft = 1000;
    EXPECT_EQ(fans(), 1) << "a file that is always being replaced read as missing";
    source.replaceLeft = 0;
    EXPECT_NE(fans(), 1) << "the old version stuck once the file could be read again";
}

// The panel on the Linux files service and profile reader over the swapping source, with fake
// scripting and clock (a fresh file).
class RefreshOnSwappingFile : public FakePanelTest {
  protected:
    RefreshOnSwappingFile()
        : source({version(1), version(2), version(3), version(4)}),
          linuxFiles(cp, source),
          reader(cp, source) {
        panel = std::make_unique<Ver2>(Platform{kit, box, screen, pictures, linuxFiles, scripting,
                                                clock, reader, environment});
    }
    // The versions the statuses, the charge and the messages of the last refresh came from.
    std::set<int> versionsShown() {
        std::set<int> seen;
        for (int i = 2; i <= 7; ++i) seen.insert(f().DiagStatus[i]);
        seen.insert(f().DiagStatus[8] - 50);
        for (int n = 1; n <= f().MeldungAnzahl; ++n)
            seen.insert(f().MeldungText[n].empty() ? 0 : f().MeldungText[n][0] - 'A' + 1);
        return seen;
    }

    CodePage cp{"WINDOWS-1252"};
    FakeFileSource source;
    LinuxFiles linuxFiles;
    ProfileReader reader;
};

TEST_F(RefreshOnSwappingFile, EachRefreshShowsOneVersionAndTheNextOneTheNewest) {
    init();
    // The file moves on between every two stats: step 1, each lookup outside the block, the
    // reset. The block's first lookup pins a version newer than step 1's.
    source.swap = FakeFileSource::Swap::BeforeEachStat;
    int previous = 0;
    for (int i = 0; i < 6; ++i) {
        refresh();
        const std::set<int> shown = versionsShown();
        ASSERT_EQ(shown.size(), 1u) << "refresh " << i << " mixed versions";
        EXPECT_NE(*shown.begin(), previous) << "refresh " << i << " missed a newer version";
        EXPECT_EQ(f().MeldungAnzahl, 3);
        previous = *shown.begin();
    }
    // The reset recorded step 1's stamp, older than what was shown: the next refresh reads.
    source.swap = FakeFileSource::Swap::Never;
    refresh();
    EXPECT_EQ(versionsShown(), std::set<int>{static_cast<int>(source.current()) + 1});
    const int stats = source.stats;
    kit.takeWrites();
    refresh();  // nothing new: no read block
    EXPECT_EQ(source.stats - stats, 1) << "an unchanged file was read";
    EXPECT_EQ(kit.takeWrites(), 0);
    EXPECT_TRUE(reports().empty());
}

// ---- Real files under a writer thread ----

class RefreshUnderWriter : public PanelTest {
  protected:
    static constexpr int kMessages = 400;
    static constexpr int kRefreshes = 300;
    static constexpr long kWrites = 100;

    fs::path values() const { return dir.path() / "MBDiagValues.ini"; }

    void init() {
        writePictures();
        dir.write("MBDiagValues.ini", version(1, kMessages));
        panel->setVerzeichnis(dir.str() + "/");
        panel->setBildInit(true);
        reports();
    }

    struct Count {
        int refreshes = 0, mixed = 0, missing = 0, versions[2] = {0, 0};
    };

    // Runs the refreshes while `writeOnce` alternates versions 1 and 3 as fast as it can.
    Count run(const std::function<void(const std::string&)>& writeOnce) {
        init();
        const std::string texts[2] = {version(1, kMessages), version(3, kMessages)};
        std::atomic<bool> stop{false};
        std::atomic<long> writes{0};
        std::thread writer([&] {
            for (int i = 1; !stop.load(std::memory_order_relaxed); ++i) {
                writeOnce(texts[i % 2]);
                writes.fetch_add(1, std::memory_order_relaxed);
            }
        });
        Count c;
        // At least kRefreshes refreshes, and at least kWrites writes among them, however the
        // machine shares its cores between the two threads.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (; (c.refreshes < kRefreshes || writes.load() < kWrites) &&
               std::chrono::steady_clock::now() < end;
             ++c.refreshes) {
            panel->setDatenLesen(true);
            const Ver2Fields& f = panel->fields();
            std::set<int> seen;
            for (int i = 2; i <= 8; ++i) {
                const int v = i == 8 ? f.DiagStatus[8] - 50 : f.DiagStatus[i];
                if (f.DiagStatus[i] == -1) ++c.missing;
                seen.insert(v);
            }
            if (f.MeldungAnzahl != kMessages) ++c.missing;
            for (int n = 1; n <= std::min<int>(f.MeldungAnzahl, kMessages); ++n) {
                if (f.MeldungText[n].empty()) {
                    ++c.missing;
                    continue;
                }
                seen.insert(f.MeldungText[n][0] == 'A' ? 1 : f.MeldungText[n][0] == 'C' ? 3 : 0);
            }
            if (seen.size() != 1) ++c.mixed;
            if (seen == std::set<int>{1}) ++c.versions[0];
            if (seen == std::set<int>{3}) ++c.versions[1];
        }
        stop = true;
        writer.join();
        EXPECT_GE(writes.load(), kWrites) << "the writer hardly ran";
        const std::vector<std::string> shown = reports();
        EXPECT_TRUE(shown.empty()) << shown.front();
        return c;
    }

    ScopedEnv temp{"Temp", dir.str().c_str()};
};

TEST_F(RefreshUnderWriter, ARenamingWriterNeverMixesVersionsNorLosesKeys) {
    const fs::path tmp = dir.path() / "MBDiagValues.new";
    const Count c = run([&](const std::string& text) {
        { std::ofstream(tmp, std::ios::binary) << text; }
        fs::rename(tmp, values());
    });
    RecordProperty("mixed", c.mixed);
    EXPECT_EQ(c.mixed, 0);
    EXPECT_EQ(c.missing, 0);
    EXPECT_GT(c.versions[0] + c.versions[1], 0);
}

// A writer rewriting the file in place can be caught half-way; the reader reads again while
// the file changes under it, and a lookup never answers "missing".
TEST_F(RefreshUnderWriter, AnInPlaceWriterNeverLosesKeys) {
    dir.write("MBDiagValues.ini", version(1, kMessages));
    const int fd = ::open(values().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const Count c = run([&](const std::string& text) {
        ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    });
    ::close(fd);
    RecordProperty("mixed", c.mixed);
    std::printf("in-place writer: %d of %d refreshes mixed versions\n", c.mixed, c.refreshes);
    EXPECT_EQ(c.missing, 0);
}

}  // namespace
}  // namespace ver2::test
