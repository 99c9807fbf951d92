// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "monitor/Service.h"
#include "monitor/ValuesWriter.h"
#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

using ver2::test::slurp;

using ver2::test::entryNames;
using ver2::test::ScopedEnv;
using ver2::test::TempDir;

TEST(Encoding, NonAsciiTextIsWrittenAsSingleWindows1252Bytes) {
    const CodePage cp1252(knownCodePage("WINDOWS-1252"));
    EXPECT_EQ(cp1252.fromUtf8("L\u00fcfter 2: 0 rpm"),
              "L\xfc"
              "fter 2: 0 rpm");
    EXPECT_EQ(cp1252.fromUtf8("87 \u00b0C"),
              "87 \xb0"
              "C");
    EXPECT_EQ(cp1252.fromUtf8("a \u2192 b \u20ac"),
              "a ? b \x80");  // no arrow in the code page; the euro is 0x80
    EXPECT_EQ(cp1252.toUtf8("L\xfc"
                            "fter"),
              "L\u00fcfter");
}

TEST(Encoding, UnknownCodePageIsRefusedWithItsName) {
    try {
        knownCodePage("NO-SUCH-CODEPAGE");
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("NO-SUCH-CODEPAGE"), std::string::npos);
    }
}

TEST(Render, LeavesOutItemsWithoutSourceAndWritesMessagesInOrder) {
    ValuesContent c;
    c.status[int(Item::Fans)] = 3;
    c.status[int(Item::Temperature)] = 1;
    c.messages = {{kSymInfo, "first"}, {kSymError, "L\u00fcfter 2: 0 rpm,\nminimum 600 rpm"}};
    EXPECT_EQ(render(c, CodePage("WINDOWS-1252")),
              "[MB_DIAG_CURRENT]\nIPC_FANS=3\nIPC_TEMP=1\nNO_OF_MESSAGES=2\n"
              "MESSAGE_1=3first\nMESSAGE_2=2L\xfc"
              "fter 2: 0 rpm, minimum 600 rpm\n");
}

TEST(Render, CutsAMessageToThe254BytesThePanelReads) {
    ValuesContent c;
    c.messages = {{kSymWarning, std::string(300, 'x')}};
    const std::string file = render(c, CodePage("WINDOWS-1252"));
    EXPECT_NE(file.find("MESSAGE_1=1" + std::string(253, 'x') + "\n"), std::string::npos);
}

// A valid UTF-8 text (no character cut in half).
bool wholeCharacters(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST(Render, ALongLabelIsCutAndTheReadingAndLimitKeptOnCharacterBoundaries) {
    const std::string reading = ": 0 rpm, minimum 600 rpm";
    const struct {
        const char* codepage;
        std::string label;
        std::string expected;  // the message value written, in the code page
    } cases[] = {
        {"WINDOWS-1252", std::string(300, 'L'),
         "2" + std::string(254 - 1 - 3 - reading.size(), 'L') + "..." + reading},
        // Two bytes a character in UTF-8, cut between two of them.
        {"UTF-8",
         [] {
             std::string s;
             for (int i = 0; i < 150; ++i) s += "\u00fc";
             return s;
         }(),
         [&] {
             std::string s = "2";
             for (std::size_t i = 0; i < (254 - 1 - 3 - reading.size()) / 2; ++i) s += "\u00fc";
             return s + "..." + reading;
         }()},
    };
    for (const auto& c : cases) {
        ValuesContent content;
        content.messages = {{kSymError, c.label + reading, c.label.size()}};
        const std::string file = render(content, CodePage(c.codepage));
        const auto at = file.find("MESSAGE_1=") + 10;
        const std::string value = file.substr(at, file.find('\n', at) - at);
        EXPECT_EQ(value, c.expected) << c.codepage;
        EXPECT_LE(value.size(), 254u);
    }
    // Text without a label to shorten (a notice) is cut between characters too.
    ValuesContent notice;
    std::string euros;
    for (int i = 0; i < 100; ++i) euros += "\u20ac";  // three bytes each
    notice.messages = {{kSymInfo, euros}};
    const std::string file = render(notice, CodePage("UTF-8"));
    const auto at = file.find("MESSAGE_1=") + 11;
    const std::string text = file.substr(at, file.find('\n', at) - at);
    EXPECT_EQ(text.size(), 252u);  // 84 whole characters; 253 would split one
    EXPECT_TRUE(wholeCharacters(text));
}

class AtomicWrite : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path file = dir.path() / kValuesFileName;
};

TEST_F(AtomicWrite, LeavesOnlyTheFileAndNoTemporaryName) {
    ASSERT_EQ(writeAtomically(file, "one\n"), "");
    ASSERT_EQ(writeAtomically(file, "two\n"), "");
    EXPECT_EQ(slurp(file), "two\n");
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{kValuesFileName});
}

TEST_F(AtomicWrite, AReaderWithTheOldFileOpenKeepsReadingTheWholeOldContent) {
    const std::string oldContent(100000, 'o'), newContent(50000, 'n');
    ASSERT_EQ(writeAtomically(file, oldContent), "");
    const int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char first[10];
    ASSERT_EQ(read(fd, first, sizeof first), 10);
    ASSERT_EQ(writeAtomically(file, newContent), "");
    std::string rest(oldContent.size(), '\0');
    const ssize_t n = read(fd, rest.data(), rest.size());
    close(fd);
    EXPECT_EQ(n, static_cast<ssize_t>(oldContent.size() - 10));  // not cut short, not mixed
    EXPECT_EQ(rest.find('n'), std::string::npos);
    EXPECT_EQ(slurp(file), newContent);  // a new reader sees the whole new file
}

TEST_F(AtomicWrite, AFailedReplaceKeepsTheOldStateAndRemovesTheTemporaryFile) {
    std::filesystem::create_directories(file / "in-the-way");  // the rename cannot succeed
    const std::string error = writeAtomically(file, "new\n");
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{kValuesFileName});
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(AtomicWrite, TemporaryFilesOfAKilledRunAreRemovedAndNothingElse) {
    dir.write(std::string(".") + kValuesFileName + ".a1B2c3", "half a fi");
    dir.write("other.ini", "x");
    removeLeftovers(file);
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"other.ini"});
}

TEST_F(AtomicWrite, AMissingDirectoryIsAnErrorNotACrash) {
    EXPECT_NE(writeAtomically(dir.path() / "nowhere" / kValuesFileName, "x"), "");
}

// The output directory: refused where another user could put a file of their own there or
// redirect the writes; created only as the last component of the path.
TEST(OutputDirectory, IsRefusedWhereOthersCouldReplaceTheFileAndCreatedOnlyAtTheEnd) {
    TempDir dir;
    const auto shared = dir.path() / "shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 01777);  // like /tmp
    std::filesystem::create_directory(dir.path() / "real");
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    const struct {
        std::filesystem::path path;
        bool sharedAllowed;
        const char* error;  // part of the message, or "" for accepted
    } cases[] = {
        {dir.path() / "new", false, ""},
        {dir.path() / "new" / "", false, ""},  // already there now, with a trailing slash
        {dir.path() / "missing" / "new", false, "its parent directory does not exist"},
        {shared, false, "can be written by other users (mode 1777)"},
        {shared, true, ""},
        {dir.path() / "link", false, "is a symbolic link"},
        {dir.path() / "link" / "", true, "is a symbolic link"},
    };
    for (const auto& c : cases) {
        OutputDir out;
        const std::string error = out.open(c.path, c.sharedAllowed);
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
        else
            EXPECT_EQ(error, "") << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));  // no tree built
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);  // readable by the panel whatever the umask
}

TEST(OutputDirectory, ADirectoryOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
    TempDir dir;
    const auto theirs = dir.path() / "theirs";
    std::filesystem::create_directory(theirs);
    chmod(theirs.c_str(), 0755);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    OutputDir out;
    EXPECT_NE(out.open(theirs, false).find("belongs to user 65534"), std::string::npos);
    OutputDir allowed;
    EXPECT_EQ(allowed.open(theirs, true), "");
}

TEST(OutputDirectory, ASecondWriterIsRefusedAndWritesFollowTheDirectoryNotItsName) {
    TempDir dir;
    const auto out = dir.path() / "out";
    OutputDir first;
    ASSERT_EQ(first.open(out, false), "");
    dir.write(std::string("out/.") + kValuesFileName + ".Ab12Cd", "first's");
    {
        OutputDir second;
        EXPECT_EQ(second.open(out, false),
                  "another ver2-monitor is already writing into " + out.string());
    }
    EXPECT_TRUE(std::filesystem::exists(out / (std::string(".") + kValuesFileName + ".Ab12Cd")));
    // The name now leads elsewhere: the file still goes into the directory that was opened.
    std::filesystem::rename(out, dir.path() / "moved");
    std::filesystem::create_directory(dir.path() / "elsewhere");
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", out);
    ASSERT_EQ(first.write(kValuesFileName, "x\n"), "");
    EXPECT_EQ(slurp(dir.path() / "moved" / kValuesFileName), "x\n");
    EXPECT_TRUE(entryNames(dir.path() / "elsewhere").empty());
    const auto stamp = first.stamp(kValuesFileName);
    ASSERT_TRUE(stamp);
    ASSERT_EQ(first.write(kValuesFileName, "x\n"), "");
    EXPECT_NE(first.stamp(kValuesFileName), stamp);  // same bytes, another file
}

TEST(TempDirectory, IsTakenFromTempAsThePanelFormsItsPath) {
    ScopedEnv drive("VER2_DRIVE_C", "/srv/c");
    const struct {
        const char *exact, *upper, *expected;
    } cases[] = {
        {"/run/ver2", "/elsewhere", "/run/ver2"},               // the exact name wins
        {nullptr, "/run/other", "/run/other"},                  // else any letter case
        {"C:\\Windows\\Temp", nullptr, "/srv/c/Windows/Temp"},  // mapped like the panel's path
        {"", nullptr, ""},                                      // set but empty: no directory
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        ScopedEnv exact("Temp", c.exact), upper("TEMP", c.upper);
        const auto dir = tempDirectory();
        EXPECT_EQ(dir ? dir->string() : "", c.expected) << (c.exact ? c.exact : "(unset)");
    }
}

// The value is the system's text: a UTF-8 name reaches the file system as it is, and existing
// components are found without regard to letter case, as the panel finds them.
TEST(TempDirectory, PassesNonAsciiNamesUnconvertedAndMatchesCaseAsThePanelDoes) {
    TempDir root;
    const std::string drive = root.str() + "/Laufwerk_\xC3\x87";
    std::filesystem::create_directories(drive + "/Windows/\xD0\x94\xD0\xB8\xD0\xB0\xD0\xB3");
    ScopedEnv c("VER2_DRIVE_C", drive.c_str()), upper("TEMP", nullptr);
    const struct {
        std::string temp, expected;
    } cases[] = {
        {"C:\\windows\\\xD0\x94\xD0\xB8\xD0\xB0\xD0\xB3",
         drive + "/Windows/\xD0\x94\xD0\xB8\xD0\xB0\xD0\xB3"},
        {root.str() + "/\xC3\x8Dnfo/new", root.str() + "/\xC3\x8Dnfo/new"},
    };
    for (const auto& k : cases) {
        ScopedEnv temp("Temp", k.temp.c_str());
        ScopedEnv codePage("VER2_CODEPAGE", "ISO-8859-5");  // file contents only
        const auto dir = tempDirectory();
        EXPECT_EQ(dir ? dir->string() : "", k.expected) << k.temp;
    }
}

}  // namespace
// A full file system (a tmpfs of fixed size) does not leave the last "all ok" file in place: the
// pass that cannot write writes over the reserve kept for this, with a warning that says why
// the file will not be renewed. Needs root for the tmpfs in a private mount namespace.
TEST(FullDisk, TheFailureReachesTheFileThroughTheReserve) {
    if (geteuid() != 0) GTEST_SKIP() << "a tmpfs of fixed size needs root";
    ver2::test::TempDir dir;
    const auto disk = dir.path() / "disk";
    std::filesystem::create_directories(disk);
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("ver2-full", disk.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            _exit(77);
        Options o;
        o.outDir = disk / "out";
        o.simulate = "cycle";
        o.dwell = 1;
        std::ostringstream out, err;
        Service service(o, Config{}, out, err);
        const auto t0 = Service::Clock::time_point{};
        service.pass(t0);  // healthy
        EXPECT_NE(slurp(service.file()).find("IPC_FANS=1\n"), std::string::npos);
        {
            std::ofstream filler(disk / "filler");
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size()) && filler.flush()) {
            }
        }
        service.pass(t0 + std::chrono::seconds(1));  // fan failure, and no space left
        const std::string file = slurp(service.file());
        EXPECT_NE(file.find("IPC_FANS=3\n"), std::string::npos) << file;
        EXPECT_NE(file.find("No space left for " + service.file().string() +
                            ": the file is not renewed until there is"),
                  std::string::npos)
            << file;
        EXPECT_NE(err.str().find("No space left on device"), std::string::npos) << err.str();
        std::filesystem::remove(disk / "filler");
        service.pass(t0 + std::chrono::seconds(2));  // space again: written as usual
        EXPECT_EQ(slurp(service.file()).find("No space left"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(o.outDir / ".MBDiagValues.ini.reserve"));
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child, see above";
}

}  // namespace ver2::monitor
