// SPDX-License-Identifier: Apache-2.0
// The files service (attribute flags with the archive equivalent, text files), the scripting
// file lookup and the clock, on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/Failure.h"
#include "platform/linux/LinuxServices.h"
#include "tests/TestFiles.h"
#include "tests/Unprivileged.h"

namespace ver2::test {
namespace {

// The error number of the failure `f` throws, or 0 when it throws none.
template <class F>
int32_t failureOf(F&& f, std::string* source = nullptr) {
    // Only Failure is caught; another exception leaves this helper and fails the test. The source
    // string is written only when a Failure arrives, so otherwise it keeps what the caller put
    // there.
    try {
        f();
    } catch (const Failure& failure) {
        if (source) *source = failure.record().Source;
        return failure.record().Number;
    }
    return 0;
}

// Extends the existing file in place, unlike a replacement by rename. Closing it flushes the
// bytes, so the change has reached the file before the caller asks for its attributes.
void append(const std::filesystem::path& p, const std::string& bytes) {
    FILE* f = std::fopen(p.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class FilesTest : public ::testing::Test {
  protected:
    TempDir dir;
    CodePage cp{"WINDOWS-1252"};
    // Members are built in the order they are declared, so cp must stay above files, which is
    // constructed from it.
    LinuxFiles files{cp};
};

TEST_F(FilesTest, ArchiveFlagFollowsWritesAndResets) {
    const std::string file = dir.write("v.ini", "[S]\n").string();
    EXPECT_EQ(files.getAttributes(file), attr::Archive);  // never reset
    files.setAttributesNormal(file);
    EXPECT_EQ(files.getAttributes(file), 0);
    EXPECT_EQ(files.getAttributes(file), 0);  // reading does not set it
    append(file, "k=1\n");
    EXPECT_EQ(files.getAttributes(file), attr::Archive);
    files.setAttributesNormal(file);
    EXPECT_EQ(files.getAttributes(file), 0);
    const auto fresh = dir.write("v.tmp", "[S]\nk=1\n");  // a rename-over is a write too
    std::filesystem::rename(fresh, file);
    EXPECT_EQ(files.getAttributes(file), attr::Archive);
}

TEST_F(FilesTest, AWriteBetweenReadingAndResettingIsNotLost) {
    const std::string file = dir.write("v.ini", "[S]\n").string();
    ASSERT_EQ(files.getAttributes(file), attr::Archive);
    append(file, "k=1\n");  // the monitoring service writes while the panel reads
    // The reset covers only the state that the last getAttributes saw. That was the file before
    // k=1 was added, so archive stays set. The getAttributes after it sees the longer file, and
    // only then does a second reset clear the flag.
    files.setAttributesNormal(file);
    EXPECT_EQ(files.getAttributes(file), attr::Archive);
    files.setAttributesNormal(file);
    EXPECT_EQ(files.getAttributes(file), 0);
}

TEST_F(FilesTest, MissingOrDeletedFileFailsWithFileNotFound) {
    const std::string file = dir.write("v.ini", "[S]\n").string();
    ASSERT_EQ(files.getAttributes(file), attr::Archive);
    std::filesystem::remove(file);
    std::string source;
    // The file was seen a moment ago, so this also shows that a remembered state does not stand in
    // for a file that is gone.
    EXPECT_EQ(failureOf([&] { files.setAttributesNormal(file); }, &source), err::FileNotFound);
    EXPECT_EQ(source, "Ver2");
    EXPECT_EQ(failureOf([&] { files.getAttributes(file); }), err::FileNotFound);
    // recreated: a new file, so archive is set again
    dir.write("v.ini", "[S]\n");
    EXPECT_EQ(files.getAttributes(file), attr::Archive);
}

TEST_F(FilesTest, ReportsHiddenAndDirectory) {
    const std::string hidden = dir.write(".hidden", "x").string();
    // No getAttributes came before this reset, and it still clears archive, which leaves only the
    // hidden flag that the leading period brings.
    files.setAttributesNormal(hidden);
    EXPECT_EQ(files.getAttributes(hidden), attr::Hidden);
    std::filesystem::create_directory(dir.path() / "sub");
    // The directory was never reset, so archive is masked out; any other extra flag would still
    // fail. The name is asked for in another case and with a backslash.
    EXPECT_EQ(files.getAttributes(dir.str() + "\\SUB") & ~attr::Archive, attr::Directory);
}

// Root may write any file, so this runs as an unprivileged user.
TEST_F(FilesTest, ReportsReadOnlyWhenThisProcessCannotWrite) {
    asUnprivilegedUser(dir.path(), [&] {
        const std::string locked = dir.write("locked", "x").string();
        const std::string open = dir.write("open", "x").string();
        ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
        // Neither file was reset, so only the read-only bit is compared. The writable second file
        // shows that the flag is not simply set for everything.
        EXPECT_EQ(files.getAttributes(locked) & attr::ReadOnly, attr::ReadOnly);
        EXPECT_EQ(files.getAttributes(open) & attr::ReadOnly, 0);
    });
}

TEST_F(FilesTest, PlainFileIsARegularVisibleFile) {
    const std::string plain = dir.write("Software.txt", "x").string();
    dir.write(".Software.txt", "x");
    std::filesystem::create_directory(dir.path() / "d");
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    // Drive C now means the temporary directory, so c:\software.TXT finds Software.txt there in
    // spite of the different case.
    ScopedEnv drive("VER2_DRIVE_C", dir.str().c_str());
    EXPECT_TRUE(files.isPlainFile("c:\\software.TXT"));
    EXPECT_TRUE(files.isPlainFile(plain));
    // This file exists, so the answer is false because it is hidden and not because it is missing.
    EXPECT_FALSE(files.isPlainFile("c:\\.Software.txt"));
    EXPECT_FALSE(files.isPlainFile("c:\\d"));
    EXPECT_FALSE(files.isPlainFile("c:\\fifo"));
    EXPECT_FALSE(files.isPlainFile("c:\\none.txt"));
}

std::vector<std::string> readAll(TextReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    while (reader.readLine(line)) lines.push_back(line);
    return lines;
}

// LF, CR LF and CR alone end a line; a line beyond the 64 KiB cap is skipped whole, one at
// the cap is kept; a CR LF split by the reader's buffer is still one line end.
TEST_F(FilesTest, TextReaderSplitsLinesAtEveryLineEndAndSkipsOverLongLines) {
    // The cap is 65536 bytes: atCap has exactly that many and is kept, beyond has 65537 and is
    // dropped without leaving an empty line in its place.
    const std::size_t cap = 64 * 1024;
    const std::string atCap(cap, 'A'), beyond(cap + 1, 'L');
    // Two line ends in a row give one empty line between them, but a line end at the very end of
    // the file starts no further line, so "\n" gives a single empty line. The byte E9 comes back
    // as the UTF-8 pair C3 A9. In the split case 65535 letters put the CR at byte 65536 and the LF
    // just after the 64 KiB boundary.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF, CR LF, CR",
         "one\r\ntwo\n\nthree\rfour\r\rcaf\xE9\nlast",
         {"one", "two", "", "three", "four", "", "caf\xC3\xA9", "last"}},
        {"CR only",
         "Service Pack 2 (Version: 2.1)\rService Pack 3 (Version: 3.1)\r",
         {"Service Pack 2 (Version: 2.1)", "Service Pack 3 (Version: 3.1)"}},
        {"over-long line skipped", "before\n" + beyond + "\nafter", {"before", "after"}},
        {"over-long line at the end", "before\r\n" + beyond, {"before"}},
        {"over-long line ended by CR", beyond + "\rafter\r", {"after"}},
        {"line at the cap kept", atCap + "\nx", {atCap, "x"}},
        {"CR LF split by the buffer",
         std::string(cap - 1, 'B') + "\r\nnext",
         {std::string(cap - 1, 'B'), "next"}},
        {"empty file", "", {}},
        {"one line end", "\n", {""}},
        {"one CR", "\r", {""}},
    };
    for (const auto& c : cases) {
        auto reader = files.openText(dir.write("t.txt", c.bytes).string());
        EXPECT_EQ(readAll(*reader), c.lines) << c.what;
        // The end must hold on a further call too, whatever the string passed in still contains.
        std::string line = "stale";
        EXPECT_FALSE(reader->readLine(line)) << c.what;
    }
}

TEST_F(FilesTest, OpenTextRefusesFifoDirectoryAndMissingFileWithoutBlocking) {
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a blocking
    // open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "d");
    EXPECT_EQ(failureOf([&] { files.openText(dir.str() + "/fifo"); }), err::PathFileAccess);
    EXPECT_EQ(failureOf([&] { files.openText(dir.str() + "/d"); }), err::PathFileAccess);
    EXPECT_EQ(failureOf([&] { files.openText(dir.str() + "/none.txt"); }), err::FileNotFound);
}

TEST(Scripting, CreatesOnlyTheFileSystemObject) {
    LinuxScripting scripting;
    std::string source;
    EXPECT_EQ(failureOf([&] { scripting.createObject("Scripting.Dictionary"); }, &source),
              err::CannotCreateObject);
    // Failures of the scripting objects name Scripting as their source, whereas the files service
    // above names Ver2.
    EXPECT_EQ(source, "Scripting");
    EXPECT_NE(scripting.createObject("Scripting.FileSystemObject"), nullptr);
}

TEST(Scripting, GetFileTellsAMissingFileFromAMissingDirectoryOnItsWay) {
    TempDir dir;
    dir.write("plain.txt", "x");
    std::filesystem::create_directory(dir.path() / "Sub");
    LinuxScripting scripting;
    auto fso = scripting.createObject("Scripting.FileSystemObject");
    // What counts is where the lookup stops. In \sub\none.ini the directory is found as Sub and
    // only the last name is missing, which gives FileNotFound; in \gone\MBDiagValues.ini a
    // directory on the way is missing, which gives PathNotFound.
    const struct {
        std::string path;  // below the temporary directory
        int32_t number;
    } cases[] = {
        {"\\none.ini", err::FileNotFound},
        {"", err::FileNotFound},                 // the directory itself
        {"\\sub\\none.ini", err::FileNotFound},  // an existing directory in another case
        {"\\gone\\MBDiagValues.ini", err::PathNotFound},
        {"\\gone\\deeper\\MBDiagValues.ini", err::PathNotFound},
        {"\\plain.txt\\MBDiagValues.ini", err::PathNotFound},  // a file where a directory belongs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string source;
        EXPECT_EQ(failureOf([&] { fso->getFile(dir.str() + c.path); }, &source), c.number);
        EXPECT_EQ(source, "Scripting");
    }
}

TEST(Scripting, DateLastModifiedIsTheModificationTimeReadWhenAsked) {
    TempDir dir;
    const auto file = dir.write("v.ini", "x");
    // 2024-01-02 03:04:05.678901234 UTC
    timespec times[2] = {{1704164645, 678901234}, {1704164645, 678901234}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    LinuxScripting scripting;
    auto script = scripting.createObject("Scripting.FileSystemObject")->getFile(file.string());
    const int64_t days2024 = 45293;  // 2024-01-02 counted from 1899-12-30
    // The time of day, 03:04:05, is added to the whole days as seconds. Nanoseconds are cut, not
    // rounded, to microseconds: 678901234 becomes 678901.
    EXPECT_EQ(script->dateLastModified().micros,
              (days2024 * 86400 + 3 * 3600 + 4 * 60 + 5) * int64_t{1000000} + 678901);
    // Entry 1 is the modification time, entry 0 the access time. The same script object must
    // report the new value, so it cannot have kept the one from getFile or from the first call.
    times[1] = {1704164646, 0};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(script->dateLastModified(), fromUnix(1704164646));
    std::filesystem::remove(file);
    EXPECT_EQ(failureOf([&] { script->dateLastModified(); }), err::FileNotFound);
}

TEST(Clock, CountsFromTheZeroDateInUtc) {
    // 1970-01-01 is day 25569 counted from 1899-12-30. The next check adds 946684800 / 86400 =
    // 10957 days, which makes 36526.
    EXPECT_EQ(fromUnix(0).micros, int64_t{25569} * 86400 * 1000000);
    EXPECT_EQ(fromUnix(946684800).micros, int64_t{36526} * 86400 * 1000000);  // 2000-01-01
    SystemClock clock;
    // std::time drops the fraction of a second, so now() may be almost a second ahead even when
    // both are read together. The wider upper limit leaves room for a slow machine, the lower one
    // for the two calls running in either order.
    const int64_t diff = clock.now().micros - fromUnix(std::time(nullptr)).micros;
    EXPECT_GE(diff, -1000000);
    EXPECT_LE(diff, 5000000);
}

}  // namespace
}  // namespace ver2::test
