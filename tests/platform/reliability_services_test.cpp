// SPDX-License-Identifier: Apache-2.0
// Hostile values files and inventories at the level of the Linux services: the profile reader,
// the files service and the scripting lookup must neither block, nor swallow memory, nor keep
// a bad file's state once a good file takes its place.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <ostream>

#include "platform/Failure.h"
#include "platform/linux/LinuxServices.h"
#include "tests/Hostile.h"
#include "tests/TestFiles.h"
#include "tests/Unprivileged.h"

namespace ver2::test {
namespace {

constexpr const char* kGood = "[MB_DIAG_CURRENT]\nIPC_FANS=3\nMESSAGE_1=2good\n";

// The error number `f` fails with, or 0.
template <class F>
int32_t failureOf(F&& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure.record().Number;
    }
    return 0;
}

struct PathCase {
    const char* name;
    Hostile kind;
    int32_t attributes;  // the flags, or minus the failure number
    int32_t openText;    // failure number of openText, 0 when it opens
    bool plainFile;      // counts as an existing plain file (an inventory to be opened)
    int32_t getFile;     // failure number of the scripting lookup, 0 when it finds the file
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

// A FIFO, a device and a link loop are no files the values can be read from: their attributes
// and their lookup fail with 75, as on the Windows build.
const PathCase kPathCases[] = {
    {"directory", Hostile::Directory, attr::Directory | attr::Archive, err::PathFileAccess, false,
     err::FileNotFound},
    {"FIFO without writer", Hostile::FifoWithoutWriter, -err::PathFileAccess, err::PathFileAccess,
     false, err::PathFileAccess},
    {"symlink to /dev/zero", Hostile::SymlinkToDevZero, -err::PathFileAccess, err::PathFileAccess,
     false, err::PathFileAccess},
    {"symlink loop", Hostile::SymlinkLoop, -err::PathFileAccess, err::PathFileAccess, false,
     err::PathFileAccess},
    {"100 MB file", Hostile::Sparse100MB, attr::Archive, 0, true, 0},
    {"random bytes", Hostile::RandomBytes, attr::Archive, 0, true, 0},
    // An inventory that exists but cannot be opened is opened, and the failure reported.
    {"no read permission", Hostile::Unreadable, attr::ReadOnly | attr::Archive, err::PathFileAccess,
     true, 0},
};

class HostilePath : public ::testing::TestWithParam<PathCase> {
  protected:
    TempDir dir;
    CodePage cp{"WINDOWS-1252"};
    ProfileReader profile{cp};
    LinuxFiles files{cp};
    LinuxScripting scripting;
    void check(const PathCase& c);
};

TEST_P(HostilePath, ReadsAsMissingOrFailsCleanlyAndTheNextGoodFileReadsInFull) {
    const PathCase& c = GetParam();
    if (needsUnprivilegedUser(c.kind))
        asUnprivilegedUser(dir.path(), [&] { check(c); });
    else
        check(c);
}

void HostilePath::check(const PathCase& c) {
    const auto p = dir.path() / "MBDiagValues.ini";
    const std::string file = p.string();
    // Warm every cache with a good file first: the hostile one must not be served from it.
    dir.write("MBDiagValues.ini", kGood);
    ASSERT_EQ(profile.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, file), 3);
    files.getAttributes(file);
    files.setAttributesNormal(file);
    removeHostile(p);
    ASSERT_TRUE(makeHostile(c.kind, p));

    const long peakBefore = peakRssMb();
    withinHangGuard(c.name, [&] {
        EXPECT_EQ(profile.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, file), -1);
        EXPECT_EQ(profile.getString("MB_DIAG_CURRENT", "MESSAGE_1", "", 255, file), "");
        int32_t flags = 0;
        const int32_t failed = failureOf([&] { flags = files.getAttributes(file); });
        EXPECT_EQ(failed ? -failed : flags, c.attributes);
        EXPECT_EQ(files.isPlainFile(file), c.plainFile);
        const int32_t openFailed = failureOf([&] {
            auto reader = files.openText(file);
            std::string line;
            for (int lines = 0; reader->readLine(line) && lines < 1'000'000; ++lines) {
                ASSERT_LE(line.size(), 4u * 64 * 1024);  // a line is cut, not grown without end
            }
        });
        EXPECT_EQ(openFailed, c.openText);
        // The scripting lookup stats, it never opens: no FIFO can block it.
        EXPECT_EQ(
            failureOf([&] { scripting.createObject("Scripting.FileSystemObject")->getFile(file); }),
            c.getFile);
    });
    EXPECT_LT(peakRssMb() - peakBefore, kMemoryBoundMb);

    removeHostile(p);
    dir.write("MBDiagValues.ini", kGood);
    EXPECT_EQ(profile.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, file), 3);
    EXPECT_EQ(profile.getString("MB_DIAG_CURRENT", "MESSAGE_1", "", 255, file), "2good");
    EXPECT_EQ(files.getAttributes(file), attr::Archive);  // a new file counts as written
    files.setAttributesNormal(file);
    EXPECT_EQ(files.getAttributes(file), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePath, ::testing::ValuesIn(kPathCases));

// Regular files with hostile content: what the profile calls make of them.
struct ValueCase {
    const char* name;
    std::string content;
    const char* key;
    int32_t integer;   // getInt with the default -1
    std::string text;  // getString with the panel's 255-character buffer
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

using namespace std::string_literals;
const std::string kHead = "[MB_DIAG_CURRENT]\n";

const ValueCase kValueCases[] = {
    {"NUL inside a line ends its value",
     kHead + "IPC_FANS=2\0"
             "9\n"s,
     "IPC_FANS", 2, "2"},
    {"1 MB line is cut to the buffer", kHead + "MESSAGE_1=1" + std::string(1 << 20, 'x') + "\n",
     "MESSAGE_1", 1, "1" + std::string(253, 'x')},
    {"the line after a 1 MB line reads normally",
     kHead + "MESSAGE_1=" + std::string(1 << 20, 'x') + "\nIPC_FANS=2\n", "IPC_FANS", 2, "2"},
    {"the gaps of Windows-1252 become C1 controls", kHead + "MESSAGE_1=1a\x81\x8D\x90z\n",
     "MESSAGE_1", 1, "1a\xC2\x81\xC2\x8D\xC2\x90z"},
    {"largest 16-bit count", kHead + "NO_OF_MESSAGES=32767\n", "NO_OF_MESSAGES", 32767, "32767"},
    {"smallest 16-bit count", kHead + "NO_OF_MESSAGES=-32768\n", "NO_OF_MESSAGES", -32768,
     "-32768"},
    {"integer beyond 32 bits wraps", kHead + "IPC_FANS=4294967298\n", "IPC_FANS", 2, "4294967298"},
    {"integer of 20 digits wraps modulo 2^32", kHead + "IPC_FANS=12345678901234567890\n",
     "IPC_FANS", -350287150, "12345678901234567890"},
    {"invalid bytes in a file marked UTF-8 become U+FFFD",
     "\xEF\xBB\xBF" + kHead + "MESSAGE_1=1A\xFF\xC3\xA9\xED\xA0\x80\xC3\n", "MESSAGE_1", 1,
     "1A\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"random bytes after the section find nothing", kHead + "IPC_FANS=1\n" + randomBytes(4096, 3),
     "UPS_WORKING", -1, ""},
};

class HostileValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(HostileValue, IsReadAsTheProfileRulesSayWithoutUndefinedArithmetic) {
    const ValueCase& c = GetParam();
    TempDir dir;
    CodePage cp{"WINDOWS-1252"};
    ProfileReader profile{cp};
    const std::string file = dir.write("v.ini", c.content).string();
    EXPECT_EQ(profile.getInt("MB_DIAG_CURRENT", c.key, -1, file), c.integer);
    EXPECT_EQ(profile.getString("MB_DIAG_CURRENT", c.key, "", 255, file), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileValue, ::testing::ValuesIn(kValueCases));

// An inventory that is a FIFO or a device is no plain file and is never opened for reading.
TEST(HostileInventory, FifoAndDeviceAreNoPlainFileAndOpeningThemFailsAtOnce) {
    TempDir dir;
    CodePage cp{"WINDOWS-1252"};
    LinuxFiles files{cp};
    const auto fifo = dir.path() / "Software.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo.string(), "/dev/zero"s, "/dev/null"s}) {
        withinHangGuard(path, [&] {
            EXPECT_FALSE(files.isPlainFile(path)) << path;
            EXPECT_EQ(failureOf([&] { files.openText(path); }), err::PathFileAccess) << path;
        });
    }
}

// The values file lies in a directory its reader may not enter (made by that reader, an
// unprivileged user, so that root's rights do not hide the case).
TEST(HostileUnreadable, AFileBehindADirectoryPermissionReadsAsMissingAndFailsWith75) {
    TempDir dir;
    asUnprivilegedUser(dir.path(), [&] {
        const std::string file = dir.write("locked/MBDiagValues.ini", kGood).string();
        ASSERT_EQ(::chmod((dir.path() / "locked").c_str(), 0), 0);
        CodePage cp{"WINDOWS-1252"};
        ProfileReader profile{cp};
        LinuxFiles files{cp};
        EXPECT_EQ(profile.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, file), -1);
        EXPECT_EQ(failureOf([&] { files.getAttributes(file); }), err::PathFileAccess);
        EXPECT_EQ(failureOf([&] { files.openText(file); }), err::PathFileAccess);
        EXPECT_FALSE(files.isPlainFile(file));
        ::chmod((dir.path() / "locked").c_str(), 0700);  // so the directory can be removed
    });
}

}  // namespace
}  // namespace ver2::test
