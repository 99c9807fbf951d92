/*
 * Checks how monitor results become a values file and where that file goes. The first tests cover
 * the text: conversion to a single-byte code page, and the rendering of status items and numbered
 * messages. The fixture tests then write into a fresh temporary directory and look at both the
 * content and the directory listing, so that a stray temporary file fails them as surely as wrong
 * bytes do. The last tests set environment variables and compare the directory derived from them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "monitor/ValuesFile.h"
#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

using ver2::test::ScopedEnv;
using ver2::test::TempDir;

// Binary mode keeps the bytes as written, which the comparisons rely on. A file that cannot be
// opened gives an empty string, not an error.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Sorted because directory iteration has no defined order, so callers can compare with a fixed
// list. Hidden names are included, which is how a leftover temporary file shows up.
std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Encoding, NonAsciiTextIsWrittenAsSingleWindows1252Bytes) {
    const CodePage cp1252(knownCodePage("WINDOWS-1252"));
    // The literal is split because a hex escape takes every hex digit after it: "\xfcfter" would
    // swallow the f. The same holds for the C after \xb0.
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
    // The digit in front of each text is its symbol, here 3 and then 2. The line break inside the
    // second text must come out as a space, or the rest would become a line of its own.
    c.messages = {{kSymInfo, "first"}, {kSymError, "L\u00fcfter 2: 0 rpm,\nminimum 600 rpm"}};
    EXPECT_EQ(render(c, CodePage("WINDOWS-1252")),
              "[MB_DIAG_CURRENT]\nIPC_FANS=3\nIPC_TEMP=1\nNO_OF_MESSAGES=2\n"
              "MESSAGE_1=3first\nMESSAGE_2=2L\xfc"
              "fter 2: 0 rpm, minimum 600 rpm\n");
}

TEST(Render, CutsAMessageToThe254BytesThePanelReads) {
    ValuesContent c;
    // One symbol digit and 253 characters make 254. The newline in the searched text proves the
    // cut, since 300 characters would not match.
    c.messages = {{kSymWarning, std::string(300, 'x')}};
    const std::string file = render(c, CodePage("WINDOWS-1252"));
    EXPECT_NE(file.find("MESSAGE_1=1" + std::string(253, 'x') + "\n"), std::string::npos);
}

class AtomicWrite : public ::testing::Test {
  protected:
    TempDir dir;
    // Must stay below dir: members are initialized in order of declaration, and this one uses the
    // directory's path.
    std::filesystem::path file = dir.path() / kValuesFileName;
};

TEST_F(AtomicWrite, LeavesOnlyTheFileAndNoTemporaryName) {
    ASSERT_EQ(writeAtomically(file, "one\n"), "");
    ASSERT_EQ(writeAtomically(file, "two\n"), "");
    EXPECT_EQ(slurp(file), "two\n");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{kValuesFileName});
}

TEST_F(AtomicWrite, AReaderWithTheOldFileOpenKeepsReadingTheWholeOldContent) {
    const std::string oldContent(100000, 'o'), newContent(50000, 'n');
    ASSERT_EQ(writeAtomically(file, oldContent), "");
    // The descriptor stays bound to the old file when a rename gives its name to another. After 10
    // bytes are read, 99990 of the 100000 must remain.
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
    // Makes the target itself a directory with something in it, which a rename cannot replace with
    // a regular file.
    std::filesystem::create_directories(file / "in-the-way");  // the rename cannot succeed
    const std::string error = writeAtomically(file, "new\n");
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{kValuesFileName});
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(AtomicWrite, TemporaryFilesOfAKilledRunAreRemovedAndNothingElse) {
    // The leading dot, the file's name and a six-character suffix mark a temporary file; other.ini
    // matches none of this and must survive.
    dir.write(std::string(".") + kValuesFileName + ".a1B2c3", "half a fi");
    dir.write("other.ini", "x");
    removeLeftovers(file);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"other.ini"});
}

TEST_F(AtomicWrite, AMissingDirectoryIsAnErrorNotACrash) {
    EXPECT_NE(writeAtomically(dir.path() / "nowhere" / kValuesFileName, "x"), "");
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
        // No directory and an empty path both compare as "" here.
        EXPECT_EQ(dir ? dir->string() : "", c.expected) << (c.exact ? c.exact : "(unset)");
    }
}

// The value is the system's text: a UTF-8 name reaches the file system as it is, and existing
// components are found without regard to letter case, as the panel finds them.
TEST(TempDirectory, PassesNonAsciiNamesUnconvertedAndMatchesCaseAsThePanelDoes) {
    TempDir root;
    const std::string drive = root.str() + "/Laufwerk_\xC3\x87";
    std::filesystem::create_directories(drive + "/Windows/\xD0\x94\xD0\xB8\xD0\xB0\xD0\xB3");
    // TEMP is cleared so that only the exact name Temp can supply the path.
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
        // If the path were converted through this code page, its two-byte UTF-8 letters would
        // change and the comparison would fail.
        ScopedEnv codePage("VER2_CODEPAGE", "ISO-8859-5");  // file contents only
        const auto dir = tempDirectory();
        EXPECT_EQ(dir ? dir->string() : "", k.expected) << k.temp;
    }
}

}  // namespace
}  // namespace ver2::monitor
