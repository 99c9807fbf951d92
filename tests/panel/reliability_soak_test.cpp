// SPDX-License-Identifier: Apache-2.0
// The monitoring service writes the values file while the panel refreshes: one writer rewrites
// it in place (truncate, then write), another replaces it by rename, the panel refreshes a few
// thousand times. Nothing may crash or be reported, and once the writers stop the next refresh
// must show exactly what was written last: no update is lost.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/PanelFixture.h"

namespace ver2::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPhases = 60;
constexpr int kWritesPerPhase = 10;  // per writer

// Generation g of the values file: every value tells which generation it came from.
struct Generation {
    int g;
    int16_t fans() const { return static_cast<int16_t>(1 + g % 3); }
    int16_t charge() const { return static_cast<int16_t>(g % 101); }
    int16_t messages() const { return static_cast<int16_t>(g % 12); }
    std::string message(int n) const {
        return "gen " + std::to_string(g) + " message " + std::to_string(n);
    }
    std::string text() const {
        std::string s = "[MB_DIAG_CURRENT]\r\nIPC_FANS=" + std::to_string(fans()) +
                        "\r\nIPC_VOLTAGE=1\r\nIPC_CMOS_BAT=2\r\nIPC_HARDDISK=3\r\nIPC_TEMP=1\r\n"
                        "UPS_WORKING=1\r\nUPS_STATE_OF_CHARGE=" +
                        std::to_string(charge()) +
                        "\r\nNO_OF_MESSAGES=" + std::to_string(messages()) + "\r\n";
        for (int n = 1; n <= messages(); ++n)
            s += "MESSAGE_" + std::to_string(n) + "=" + std::to_string(n % 5) + message(n) + "\r\n";
        return s;
    }
};

bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A message text one generation wrote, or a cut-off start of one (a refresh may read the file
// between the truncation and the write), or nothing.
bool plausibleMessage(const std::string& text, int n) {
    const std::string head = "gen ", tail = " message " + std::to_string(n);
    if (text.size() <= head.size()) return head.compare(0, text.size(), text) == 0;
    if (text.compare(0, head.size(), head) != 0) return false;
    std::size_t i = head.size();
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    const std::string rest = text.substr(i);
    return rest.size() <= tail.size() && tail.compare(0, rest.size(), rest) == 0;
}

class Soak : public PanelTest {
  protected:
    fs::path values() const { return dir.path() / "MBDiagValues.ini"; }
    ScopedEnv temp{"Temp", dir.str().c_str()};
};

TEST_F(Soak, ConcurrentRewritesAndRenamesNeverCrashNeverReportAndNeverLoseTheLastWrite) {
    writePictures();
    dir.write("MBDiagValues.ini", Generation{0}.text());
    panel->setVerzeichnis(dir.str() + "/");
    panel->setBildInit(true);
    ASSERT_TRUE(reports().empty());

    // The writers take turns per write, so "the last content written" is well defined; the
    // panel takes no part in that lock.
    std::mutex turn;
    std::atomic<int> last{0};
    auto writeOne = [&](bool rename) {
        std::lock_guard lock(turn);
        const int g = last + 1;
        const fs::path target = rename ? dir.path() / "MBDiagValues.tmp" : values();
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(writeAll(fd, Generation{g}.text()));
        ::close(fd);
        if (rename) {
            ASSERT_EQ(::rename(target.c_str(), values().c_str()), 0);
        }
        last = g;
    };

    // In each phase both writers write a number of times and stop on their own, at a moment
    // the panel does not know, while it refreshes without pause; once both have stopped, the
    // next refresh must have the last write.
    const Ver2Fields& f = panel->fields();
    int unexpected = 0, lost = 0;
    long refreshes = 0;
    for (int phase = 0; phase < kPhases; ++phase) {
        std::atomic<int> done{0};
        auto writer = [&](bool rename) {
            for (int i = 0; i < kWritesPerPhase; ++i) writeOne(rename);
            ++done;
        };
        std::thread inPlace(writer, false), byRename(writer, true);
        for (int round = 0; done < 2; ++round, ++refreshes) {
            panel->setTemp(static_cast<int16_t>(round % 4));
            panel->setDatenLesen(true);
            for (const std::string& r : reports()) {
                // No report is expected at all: the file is always there and a plain file.
                if (++unexpected <= 5) ADD_FAILURE() << "phase " << phase << ": " << r;
            }
            ASSERT_EQ(f.DiagStatus[1], round % 4);
            ASSERT_TRUE(f.DiagStatus[2] == -1 || (f.DiagStatus[2] >= 1 && f.DiagStatus[2] <= 3))
                << f.DiagStatus[2];
            ASSERT_GE(f.MeldungAnzahl, 0);
            ASSERT_LE(f.MeldungAnzahl, 11);
            for (int n = 1; n <= f.MeldungAnzahl; ++n)
                ASSERT_TRUE(plausibleMessage(f.MeldungText[n], n)) << n << ": " << f.MeldungText[n];
        }
        inPlace.join();
        byRename.join();
        panel->setDatenLesen(true);
        const Generation want{last.load()};
        bool same = f.DiagStatus[2] == want.fans() && f.DiagStatus[8] == want.charge() &&
                    f.MeldungAnzahl == want.messages();
        for (int n = 1; same && n <= want.messages(); ++n)
            same = f.MeldungText[n] == want.message(n);
        if (!same && ++lost <= 5)
            ADD_FAILURE() << "phase " << phase << ": generation " << last.load() << " was lost";
    }
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(lost, 0);
    RecordProperty("writes", last.load());
    RecordProperty("refreshes", static_cast<int>(refreshes));

    // After the last phase, the screen shows the last generation too.
    const Generation want{last.load()};
    EXPECT_EQ(f.DiagStatus[2], want.fans());
    EXPECT_EQ(f.DiagStatus[8], want.charge());
    EXPECT_EQ(kit().label("BatterieProz", 0)->caption, std::to_string(want.charge()) + " %");
    ASSERT_EQ(f.MeldungAnzahl, want.messages());
    for (int n = 1; n <= want.messages(); ++n) {
        EXPECT_EQ(f.MeldungText[n], want.message(n));
        EXPECT_EQ(f.MeldungSymbol[n], n % 5);
    }
    for (int r = 1; r <= 8; ++r) {
        const int n = want.messages() - r + 1;  // scroll position 1: the newest first
        if (n >= 1) {
            EXPECT_EQ(kit().label("InfoText", r)->caption, want.message(n)) << "row " << r;
        }
        EXPECT_EQ(kit().label("InfoText", r)->visible, n >= 1) << "row " << r;
    }
    EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace ver2::test
