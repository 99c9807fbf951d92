// SPDX-License-Identifier: Apache-2.0
// The refresh end to end on real values files in a temporary directory, through the Linux
// services: ages by modification time, rewrites and replacements, hostile files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Dump.h"
#include "tests/PanelFixture.h"
#include "tests/fakes/Profile.h"

namespace ver2::test {

namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using std::chrono::seconds;

// Builds a complete values section in which the fan status, the charge and the messages vary.
// Calls with different single-digit fan numbers and otherwise equal arguments give texts of equal
// length, so a change between them can't be seen from the file size.
std::string valuesText(int fans, int charge = 60, int messages = 0) {
    std::string s = "[MB_DIAG_CURRENT]\r\nIPC_FANS=" + std::to_string(fans) +
                    "\r\nIPC_VOLTAGE=1\r\nIPC_CMOS_BAT=1\r\nIPC_HARDDISK=1\r\nIPC_TEMP=1\r\n"
                    "UPS_WORKING=1\r\nUPS_STATE_OF_CHARGE=" +
                    std::to_string(charge) + "\r\nNO_OF_MESSAGES=" + std::to_string(messages) +
                    "\r\n";
    // Numbering starts at 1 and ends at NO_OF_MESSAGES, so the list has no gaps. The leading 2
    // selects the symbol and is not shown: "2Message 1" appears as "Message 1".
    for (int n = 1; n <= messages; ++n)
        s += "MESSAGE_" + std::to_string(n) + "=2Message " + std::to_string(n) + "\r\n";
    return s;
}

}  // namespace

// Runs the panel on a real directory that serves both as its picture base and as the Temp
// directory of the values file. Tests write or replace that file, call refresh() and look at the
// fields, the elements and the reports.
class RefreshOnFiles : public PanelTest {
  protected:
    fs::path values() const { return dir.path() / "MBDiagValues.ini"; }
    void writeValues(const std::string& text) { dir.write("MBDiagValues.ini", text); }
    // Takes the panel as a parameter so that a test can prepare a second one. Verzeichnis has to
    // be set before BildInit, because the initialisation loads its pictures from there.
    void init(Ver2& p) {
        writePictures();
        p.setVerzeichnis(dir.str() + "/");
        p.setBildInit(true);
        // Emptying the reports here, and the write and draw counts after it, leaves the tests with
        // the effects of their own refreshes.
        reports();  // no version files here
        kit().takeWrites();
        kit().takeDraws();
    }
    void init() { init(*panel); }
    void refresh() { panel->setDatenLesen(true); }
    // The figure counts from the last time it was taken, so a test clears it with takeWrites()
    // before the refresh it wants to measure.
    long writes() { return dumpPanel(*panel, backend)["Writes"].get<long>(); }
    std::vector<std::string> tags() {
        std::vector<std::string> out;
        // Reduces each report to its marker, for tests that care about which step failed and not
        // about number or text. The reports are used up by this.
        for (const std::string& r : reports()) out.push_back(tagOf(r));
        return out;
    }

    // dir belongs to the base class and is therefore constructed before this member reads its
    // path.
    ScopedEnv temp{"Temp", dir.str().c_str()};
};

TEST_F(RefreshOnFiles, TheValuesFileIsTheOneInTheTempDirectory) {
    writeValues(valuesText(2));
    init();
    refresh();
    // WerteDatei is joined with a backslash, yet the file written with a slash is found.
    EXPECT_EQ(panel->fields().WerteDatei, dir.str() + "\\MBDiagValues.ini");
    EXPECT_EQ(panel->fields().DiagStatus[2], 2);
    // Status 2 is yellow. The colour is held in blue, green, red order, so 0x00FFFF means no blue
    // with full green and red.
    EXPECT_EQ(kit().pictureBox(2)->backColor, 0x00FFFF);
    EXPECT_TRUE(reports().empty());
}

TEST_F(RefreshOnFiles, ModificationTimeDecidesStaleAcrossTheTwentyMinutes) {
    struct Case {
        seconds age;
        bool stale;
    };
    // The two cases around the limit keep half a minute of distance, so the running time of the
    // test can't tip them over. The negative age puts the file five minutes into the future, which
    // counts as fresh.
    for (const Case c :
         {Case{minutes(19) + seconds(30), false}, Case{minutes(20) + seconds(30), true},
          Case{-minutes(5), false}, Case{minutes(600), true}}) {
        SCOPED_TRACE(c.age.count());
        writeValues(valuesText(3, 60, 2));
        // Must follow the write, since writing sets the modification time to now.
        setAge(values(), c.age);
        init();
        refresh();
        const Ver2Fields& f = panel->fields();
        EXPECT_EQ(f.DiagStatus[2], c.stale ? 0 : 3);
        // The warning about old entries is added to the messages of the file: 2 + 1 = 3.
        EXPECT_EQ(f.MeldungAnzahl, c.stale ? 3 : 2);
        EXPECT_EQ(kit().label("BatterieProz", 0)->visible, !c.stale);
        EXPECT_TRUE(reports().empty());
    }
}

TEST_F(RefreshOnFiles, RewrittenOrReplacedFileIsReadByTheNextRefresh) {
    writeValues(valuesText(1));
    init();
    refresh();
    ASSERT_EQ(panel->fields().DiagStatus[2], 1);
    kit().takeWrites();
    refresh();
    EXPECT_EQ(writes(), 0) << "a refresh that found nothing new wrote to the screen";

    writeValues(valuesText(2));  // same size, maybe within the same second
    refresh();
    EXPECT_EQ(panel->fields().DiagStatus[2], 2);

    dir.write("new.ini", valuesText(3, 61, 1));
    // The rename puts another file under the name instead of changing the contents of the old one.
    // A reader that held on to the old file would still see status 2.
    fs::rename(dir.path() / "new.ini", values());
    refresh();
    EXPECT_EQ(panel->fields().DiagStatus[2], 3);
    EXPECT_EQ(kit().label("BatterieProz", 0)->caption, "61 %");
    EXPECT_EQ(kit().label("InfoText", 1)->caption, "Message 1");
    EXPECT_TRUE(reports().empty());
}

TEST_F(RefreshOnFiles, WriteDuringTheRefreshIsNotLost) {
    FakeProfile profile;  // the backend's profile, with a hook
    // Reads go on to the real profile, so the hook adds a write at a chosen moment without
    // changing what is read from the disk.
    profile.forwardTo = &backend.services.profile;
    HeadlessToolkit toolkit;  // a second panel needs its own elements
    LinuxServices& s = backend.services;
    Ver2 p(Platform{toolkit, backend.messageBox, backend.screen, s.pictures, s.files, s.scripting,
                    s.clock, profile, s.environment});
    writeValues(valuesText(1));
    init(p);
    p.setDatenLesen(true);
    ASSERT_EQ(p.fields().DiagStatus[2], 1);

    // The service writes after the statuses were read and before the attribute reset.
    writeValues(valuesText(2, 70, 1));
    // The hook runs right after the charge has been read, when the fan status is already in and
    // the message count is still to come.
    profile.hookKey = "UPS_STATE_OF_CHARGE";
    profile.hookAfter = true;
    profile.hook = [&] { writeValues(valuesText(3, 80, 2)); };
    p.setDatenLesen(true);
    // All three values must come from the second version of the file: fans 2, charge 70, one
    // message. A count of 2 would mean that half of the refresh saw the third version.
    EXPECT_EQ(p.fields().DiagStatus[2], 2);
    EXPECT_EQ(p.fields().DiagStatus[8], 70);
    EXPECT_EQ(p.fields().MeldungAnzahl, 1) << "the messages came from another version";

    // Nothing is written between the two calls, so this refresh has to notice by itself that the
    // file changed while the previous one was running.
    p.setDatenLesen(true);
    EXPECT_EQ(p.fields().DiagStatus[2], 3) << "the write during the refresh was lost";
    EXPECT_EQ(p.fields().DiagStatus[8], 80);
    EXPECT_EQ(p.fields().MeldungAnzahl, 2);
    EXPECT_TRUE(reports().empty());
}

TEST_F(RefreshOnFiles, MissingFileReportsUnderItsMarkersAtEveryRefresh) {
    init();
    // Two rounds, because the failure must be reported again each time and not just on the first
    // refresh.
    for (int i = 0; i < 2; ++i) {
        refresh();
        EXPECT_EQ(tags(), (std::vector<std::string>{"V2 WerteLesen # 1", "V2 WerteLesen # 3",
                                                    "V2 WerteLesen # 4"}));
    }
    EXPECT_EQ(panel->fields().MeldungAnzahl, 1);
    EXPECT_EQ(kit().label("InfoText", 1)->caption, "Last entry is older then 20 minutes");
}

// The file lookup is the one place of the refresh that tells the two apart: a missing file
// is 53, a missing directory of its path 76, as the system's scripting object says.
TEST_F(RefreshOnFiles, LookupReportsPathNotFoundWhenTheTempDirectoryIsMissing) {
    // Replaces the fixture's Temp for this test with a subdirectory that is never created.
    ScopedEnv gone{"Temp", (dir.str() + "/gone").c_str()};
    init();
    refresh();
    const std::vector<std::string> said = reports();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(tagOf(said[0]), "V2 WerteLesen # 1");
    EXPECT_EQ(said[1],
              "Number:76 Description:Path not found ESource:ScriptingEFunction:V2 WerteLesen # 3");
    EXPECT_EQ(tagOf(said[2]), "V2 WerteLesen # 4");
    EXPECT_EQ(panel->fields().MeldungAnzahl, 1);  // stale: the warning alone
}

TEST_F(RefreshOnFiles, DirectoryInPlaceOfTheFileIsReportedAndCountsAsStale) {
    fs::create_directory(values());
    init();
    refresh();
    // The name exists, so marker # 1 stays silent, unlike with a missing file, while # 3 and # 4
    // still report.
    EXPECT_EQ(tags(), (std::vector<std::string>{"V2 WerteLesen # 3", "V2 WerteLesen # 4"}));
    EXPECT_EQ(panel->fields().DiagStatus[2], 0);
    EXPECT_EQ(panel->fields().MeldungAnzahl, 1);
}

// Files that are not plain small INI files: each refresh returns, nothing is read from them,
// and the panel shows unknown statuses.
TEST_F(RefreshOnFiles, HostileValuesFilesNeitherBlockNorCrashTheRefresh) {
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(values().c_str(), 0600), 0); }},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", values()); }},
        {"binary garbage",
         [&] {
             // Filled by a fixed formula, so the garbage is the same in every run.
             std::string bytes(64 * 1024, '\0');
             for (std::size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
             // Without an opening bracket no section header can arise by chance, so nothing in the
             // bytes can count as a value.
             std::replace(bytes.begin(), bytes.end(), '[', '{');
             writeValues(bytes);
         }},
        {"100 MB",
         [&] {
             writeValues(valuesText(2));
             // Extends the file with zero bytes to 104857600. The valid section stays at its
             // start, and the panel must still show none of its values.
             fs::resize_file(values(), 100u << 20);
         }},
        {"dangling link", [&] { fs::create_symlink(dir.path() / "nowhere", values()); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        // Removes a link itself and not its target, and does nothing when the name is free, as in
        // the first round.
        fs::remove(values());
        make();
        init();
        refresh();
        // The second refresh starts from the state the first one left behind, and the check below
        // covers the reports of both.
        refresh();
        for (const std::string& tag : tags())
            EXPECT_TRUE(tag == "V2 WerteLesen # 1" || tag == "V2 WerteLesen # 3" ||
                        tag == "V2 WerteLesen # 4")
                << tag;
        const Ver2Fields& f = panel->fields();
        // Depending on the case a status ends as -1 or 0; the 2 at the head of the large file must
        // not get through.
        for (int i = 2; i <= 7; ++i) EXPECT_TRUE(f.DiagStatus[i] == -1 || f.DiagStatus[i] == 0);
        EXPECT_LE(f.MeldungAnzahl, 1);
        EXPECT_FALSE(kit().label("BatterieProz", 0)->visible);
    }
}

}  // namespace ver2::test
