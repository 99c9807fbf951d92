// SPDX-License-Identifier: Apache-2.0
// Hostile values files, inventories and pictures through a whole panel: what the operator is
// told (routine tag and progress marker), what the panel shows, that no call hangs or grows
// memory without bound, and that the next good file is read in full.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <ostream>

#include "tests/Hostile.h"
#include "tests/PanelFixture.h"
#include "tests/Unprivileged.h"

namespace ver2::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Tags = std::map<std::string, int>;  // "number tag" -> how many reports

const std::string kHead = "[MB_DIAG_CURRENT]\r\n";
const std::string kGood = kHead +
                          "IPC_FANS=3\r\nIPC_VOLTAGE=1\r\nIPC_CMOS_BAT=1\r\nIPC_HARDDISK=1\r\n"
                          "IPC_TEMP=1\r\nUPS_WORKING=1\r\nUPS_STATE_OF_CHARGE=42\r\n"
                          "NO_OF_MESSAGES=2\r\nMESSAGE_1=1first\r\nMESSAGE_2=2second\r\n";

class HostilePanel : public PanelTest {
  protected:
    fs::path values() const { return dir.path() / "MBDiagValues.ini"; }
    void initialise() {
        writePictures();
        dir.write("sp/.keep", "");
        panel->setVerzeichnis(dir.str() + "/");
        panel->setBildInit(true);
    }
    Tags tags() {
        Tags out;
        for (const std::string& r : reports()) ++out[numberAndTag(r)];
        return out;
    }
    // The good file after a hostile one: read in full, shown, nothing reported.
    void expectGoodFileReadInFull() {
        removeHostile(values());
        dir.write("MBDiagValues.ini", kGood);
        panel->setDatenLesen(true);
        const Ver2Fields& f = panel->fields();
        EXPECT_EQ(f.DiagStatus[2], 3);
        EXPECT_EQ(f.DiagStatus[8], 42);
        EXPECT_EQ(f.MeldungAnzahl, 2);
        EXPECT_EQ(kit().label("InfoText", 1)->caption, "second");
        EXPECT_EQ(kit().label("InfoText", 2)->caption, "first");
        EXPECT_FALSE(kit().label("InfoText", 3)->visible);
        EXPECT_EQ(kit().label("BatterieProz", 0)->caption, "42 %");
        EXPECT_EQ(tags(), Tags{});
    }

    ScopedEnv temp{"Temp", dir.str().c_str()};
    ScopedEnv drive{"VER2_DRIVE_C", dir.str().c_str()};
    ScopedEnv servicePacks{"SERVICEPACKDIR", (dir.str() + "/sp").c_str()};
};

// One hostile values file: how it is made, what the first refresh after the initialisation
// reports, and what it leaves in the panel.
struct ValuesCase {
    const char* name;
    std::function<bool(const fs::path&)> make;
    Tags tags;
    int16_t fans;            // DiagStatus(2)
    int16_t count;           // MeldungAnzahl
    std::string first = {};  // MeldungText(1)
    // The case means something only without root's rights (root reads every file).
    bool withoutRoot = false;
};

void PrintTo(const ValuesCase& c, std::ostream* os) {
    *os << c.name;
}

std::function<bool(const fs::path&)> hostile(Hostile kind) {
    return [kind](const fs::path& p) { return makeHostile(kind, p); };
}
std::function<bool(const fs::path&)> content(std::string bytes) {
    return [bytes](const fs::path& p) {
        std::ofstream(p, std::ios::binary) << bytes;
        return true;
    };
}

// A file the scripting lookup cannot find or date counts as stale: statuses 0, the messages
// read anyway (first refresh), the warning appended.
const Tags kNotADatedFile = {{"53 V2 WerteLesen # 3", 1}, {"424 V2 WerteLesen # 4", 1}};
const Tags kUnreadable = {
    {"75 V2 WerteLesen # 1", 1}, {"75 V2 WerteLesen # 3", 1}, {"424 V2 WerteLesen # 4", 1}};
const std::string kWarning = "Last entry is older then 20 minutes";

const ValuesCase kValuesCases[] = {
    {"directory", hostile(Hostile::Directory), kNotADatedFile, 0, 1, kWarning},
    // No file the values can be read from: the attributes and the lookup fail with 75, as on
    // the Windows build, the date is never read, and the file counts as stale.
    {"FIFO without writer", hostile(Hostile::FifoWithoutWriter), kUnreadable, 0, 1, kWarning},
    {"symlink to /dev/zero", hostile(Hostile::SymlinkToDevZero), kUnreadable, 0, 1, kWarning},
    {"symlink loop", hostile(Hostile::SymlinkLoop), kUnreadable, 0, 1, kWarning},
    {"100 MB file", hostile(Hostile::Sparse100MB), {}, -1, 0},
    {"random bytes", hostile(Hostile::RandomBytes), {}, -1, 0},
    {"no read permission", hostile(Hostile::Unreadable), {}, -1, 0, {}, true},
    {"NUL inside a line",
     content(kHead + "IPC_FANS=2\0"
                     "7\r\nNO_OF_MESSAGES=1\r\n"
                     "MESSAGE_1=3ab\0cd\r\n"s),
     {},
     2,
     1,
     "ab"},
    {"1 MB line",
     content(kHead + "MESSAGE_1=1" + std::string(1 << 20, 'x') +
             "\r\nNO_OF_MESSAGES=1\r\nIPC_FANS=1\r\n"),
     {},
     1,
     1,
     std::string(253, 'x')},
    {"bytes Windows-1252 maps to C1 controls",
     content(kHead + "NO_OF_MESSAGES=1\r\nMESSAGE_1=2caf\xE9 \x81\x8D\r\n"),
     {},
     -1,
     1,
     "caf\xC3\xA9 \xC2\x81\xC2\x8D"},
    {"NO_OF_MESSAGES of -32768", content(kHead + "NO_OF_MESSAGES=-32768\r\n"), {}, -1, 0},
    {"integers beyond 32 bits",
     content(kHead + "IPC_FANS=4294967298\r\nNO_OF_MESSAGES=65537\r\nMESSAGE_1=1one\r\n"),
     {},
     2,
     1,
     "one"},
};

class HostileValuesFile : public HostilePanel, public ::testing::WithParamInterface<ValuesCase> {};

TEST_P(HostileValuesFile, IsReportedUnderItsMarkerAndTheNextGoodFileReadsInFull) {
    const ValuesCase& c = GetParam();
    const auto run = [&] {
        initialise();
        ASSERT_EQ(tags(), Tags{});
        ASSERT_TRUE(c.make(values()));

        const long peakBefore = peakRssMb();
        withinHangGuard(c.name, [&] { panel->setDatenLesen(true); });
        EXPECT_LT(peakRssMb() - peakBefore, kMemoryBoundMb);
        EXPECT_EQ(tags(), c.tags);
        const Ver2Fields& f = panel->fields();
        EXPECT_EQ(f.DiagStatus[2], c.fans);
        EXPECT_EQ(f.MeldungAnzahl, c.count);
        if (c.count > 0) {
            EXPECT_EQ(f.MeldungText[1], c.first);
            EXPECT_EQ(kit().label("InfoText", c.count)->caption, c.first);  // the newest first
        }
        // A second refresh of the same file neither hangs nor grows, and reports no more than
        // the first did.
        withinHangGuard(c.name, [&] { panel->setDatenLesen(true); });
        for (const auto& [tag, n] : tags())
            EXPECT_LE(n, c.tags.count(tag) ? c.tags.at(tag) : 0) << tag;

        expectGoodFileReadInFull();
    };
    if (c.withoutRoot)
        asUnprivilegedUser(dir.path(), run);
    else
        run();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileValuesFile, ::testing::ValuesIn(kValuesCases));

// The largest count: messages beyond the 1000 entries are refused twice each, the loop
// counter cannot pass 32767, and the rows, which would show messages beyond 1000, are refused
// too. All of it within the hang guard and the memory bound.
TEST_F(HostilePanel, LargestMessageCountIsRefusedBeyond1000WithoutHangOrGrowth) {
    initialise();
    reports();
    std::string text = kHead + "NO_OF_MESSAGES=32767\r\n";
    for (int n = 1; n <= 1000; ++n) text += "MESSAGE_" + std::to_string(n) + "=1m\r\n";
    dir.write("MBDiagValues.ini", text);
    const long peakBefore = peakRssMb();
    withinHangGuard("NO_OF_MESSAGES=32767", [&] { panel->setDatenLesen(true); });
    EXPECT_LT(peakRssMb() - peakBefore, kMemoryBoundMb);
    const Tags want = {{"9 V2 WerteLesen # 71", 2 * (32767 - 1000)},
                       {"6 V2 WerteLesen # 71", 1},
                       {"9 V2 TexteAnzeigen", 3 * 8}};
    EXPECT_EQ(tags(), want);
    EXPECT_EQ(panel->fields().MeldungAnzahl, 32767);
    EXPECT_EQ(panel->fields().MeldungText[1000], "m");
    expectGoodFileReadInFull();
}

// An inventory that is a FIFO or a device is not scanned: the caption says no service pack,
// nothing is reported, and the initialisation does not block.
TEST_F(HostilePanel, InventoryThatIsAFifoOrADeviceIsPassedOverWithoutBlocking) {
    const fs::path inventory = dir.path() / "Software.txt";
    for (const char* kind : {"fifo", "/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(kind);
        removeHostile(inventory);
        if (kind == "fifo"s)
            ASSERT_EQ(::mkfifo(inventory.c_str(), 0644), 0);
        else
            fs::create_symlink(kind, inventory);
        const long peakBefore = peakRssMb();
        withinHangGuard(kind, [&] { initialise(); });
        EXPECT_LT(peakRssMb() - peakBefore, kMemoryBoundMb);
        EXPECT_EQ(kit().label("VersionText", 2)->caption, "Service Pack 0.0");
        EXPECT_EQ(tags(), Tags{});
    }
    removeHostile(inventory);
    dir.write("Software.txt", "Kastrel Service Pack 2 (Version: 2.1)\r\n");
    initialise();
    EXPECT_EQ(kit().label("VersionText", 2)->caption, "Service Pack 2.1");
    EXPECT_EQ(tags(), Tags{});
}

std::string le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// A BMP header claiming 100000 x 100000 pixels of 24 bits, with no pixels behind it.
std::string giganticBmp() {
    return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(100000) + le32(100000) +
           "\x01\x00\x18\x00"s + std::string(24, '\0');
}

// A run-length BMP (8 bits, one colour) of 60 bytes whose codes end the picture at once.
std::string runLengthBmp(int32_t w, int32_t h) {
    return "BM" + le32(60) + le32(0) + le32(58) + le32(40) + le32(static_cast<uint32_t>(w)) +
           le32(static_cast<uint32_t>(h)) + "\x01\x00\x08\x00"s + le32(1) + le32(2) +
           std::string(8, '\0') + le32(1) + le32(0) + le32(0) + "\x00\x01"s;
}

// A status picture that is truncated, empty or a gigantic BMP: invalid picture, reported under
// the picture marker; the box keeps what it showed; a good file is shown once the status
// picks it again.
TEST_F(HostilePanel, BrokenStatusPictureIsReportedAndAGoodOneIsShownWhenPickedAgain) {
    const std::pair<const char*, std::string> cases[] = {
        {"truncated GIF", kOnePixelGif.substr(0, 10)},
        {"zero bytes", ""},
        {"BMP claiming gigantic dimensions", giganticBmp()},
        {"RLE8 BMP of 8192 x 4096 in 60 bytes", runLengthBmp(8192, 4096)},
        {"top-down RLE8 BMP of 4096 x 4096", runLengthBmp(4096, -4096)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        initialise();
        dir.write("MBDiagValues.ini", kHead + "IPC_FANS=0\r\n");
        panel->setDatenLesen(true);  // the grey fan picture
        ASSERT_EQ(tags(), Tags{});
        const Picture grey = kit().pictureBox(2)->picture;
        ASSERT_TRUE(grey);

        dir.write("Kastrel/KastrelVer2_Fan_1280.gif", bytes);
        dir.write("MBDiagValues.ini", kHead + "IPC_FANS=1\r\n");
        const long peakBefore = peakRssMb();
        withinHangGuard(name, [&] { panel->setDatenLesen(true); });
        EXPECT_LT(peakRssMb() - peakBefore, kMemoryBoundMb);
        EXPECT_EQ(tags(), (Tags{{"481 V2 WerteLesen # 8", 1}}));
        EXPECT_EQ(kit().pictureBox(2)->picture, grey);
        EXPECT_EQ(kit().pictureBox(2)->backColor, 0xC0C0C0);

        dir.write("Kastrel/KastrelVer2_Fan_1280.gif", kOnePixelGif);
        dir.write("MBDiagValues.ini", kHead + "IPC_FANS=0\r\n");
        panel->setDatenLesen(true);
        dir.write("MBDiagValues.ini", kHead + "IPC_FANS=3\r\n");
        panel->setDatenLesen(true);
        EXPECT_TRUE(kit().pictureBox(2)->picture);
        EXPECT_NE(kit().pictureBox(2)->picture, grey);
        EXPECT_EQ(kit().pictureBox(2)->picture->path, panel->fields().BildFarbig[2]);
        EXPECT_EQ(kit().pictureBox(2)->backColor, 0x0000FF);
        EXPECT_EQ(tags(), Tags{});
    }
}

}  // namespace
}  // namespace ver2::test
