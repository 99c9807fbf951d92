// SPDX-License-Identifier: Apache-2.0
// The Windows services on the system's own mechanisms, run under Wine by
// scripts/test.sh --windows: attributes and the archive reset, the scripting object through
// COM, the profile functions, the environment, text files and pictures, with paths that need
// the wide-character functions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/Failure.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A fresh directory under the temporary directory, with a non-ASCII name so every path below
// it has to go through the wide-character functions.
class WinDir : public ::testing::Test {
  protected:
    ComApartment apartment_;  // for the scripting object
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() /
               fs::path(widen("ver2-win-\xC3\xA4\xE2\x82\xAC-" + std::to_string(rd())));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir_, ec);
    }
    // The path of a name in the directory, in the panel's UTF-8.
    std::string path(const std::string& name) const {
        return narrow((dir_ / widen(name)).wstring());
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / widen(name), std::ios::binary) << bytes;
        return path(name);
    }
    static int32_t failureOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Failure& e) {
            return e.record().Number;
        }
        return 0;
    }
    fs::path dir_;
};

// Wine reports the archive bit of every regular file as set (its file attributes keep only
// the hidden and system bits): there the reset succeeds but cannot be seen.
bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

using WindowsFilesTest = WinDir;

TEST_F(WindowsFilesTest, ArchiveBitIsSetByWritesAndClearedByTheReset) {
    WindowsFiles files;
    const std::string p = write("werte.ini", "[A]\r\nx=1\r\n");
    EXPECT_EQ(files.getAttributes(p) & attr::Archive, attr::Archive);
    files.setAttributesNormal(p);
    if (!underWine()) {
        EXPECT_EQ(files.getAttributes(p), 0);
    }
    EXPECT_EQ(files.getAttributes(p) & ~attr::Archive, 0);
    std::ofstream(fs::path(widen(p)), std::ios::binary | std::ios::app) << "y=2\r\n";
    EXPECT_EQ(files.getAttributes(p) & attr::Archive, attr::Archive);
    EXPECT_TRUE(files.isPlainFile(p));
    EXPECT_EQ(files.getAttributes(path("")) & attr::Directory, attr::Directory);
    EXPECT_FALSE(files.isPlainFile(path("")));
}

TEST_F(WindowsFilesTest, ReadOnlyAndHiddenAreTheFilesOwn) {
    WindowsFiles files;
    const std::string p = write("ro.ini", "x");
    SetFileAttributesW(widen(p).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const int16_t a = files.getAttributes(p);
    EXPECT_EQ(a & (attr::ReadOnly | attr::Hidden), attr::ReadOnly | attr::Hidden);
    EXPECT_FALSE(files.isPlainFile(p));
}

TEST_F(WindowsFilesTest, AMissingFileFailsWithFileNotFound) {
    WindowsFiles files;
    const std::string gone = path("gone.ini");
    EXPECT_EQ(failureOf([&] { files.getAttributes(gone); }), err::FileNotFound);
    EXPECT_EQ(failureOf([&] { files.setAttributesNormal(gone); }), err::FileNotFound);
    EXPECT_EQ(failureOf([&] { files.openText(gone); }), err::FileNotFound);
    EXPECT_EQ(failureOf([&] { files.getAttributes(path("no-dir\\gone.ini")); }), err::FileNotFound);
    EXPECT_FALSE(files.isPlainFile(gone));
}

TEST_F(WindowsFilesTest, TextLinesAreDecodedFromTheCodePage) {
    CodePage cp("WINDOWS-1252");
    WindowsFiles files(cp);
    const std::string p = write("Software.txt", "eins\r\nzw\xE4i\rdrei\n\x80\x81");
    auto reader = files.openText(p);
    std::string line;
    std::vector<std::string> lines;
    while (reader->readLine(line)) lines.push_back(line);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"eins", "zw\xC3\xA4i", "drei", "\xE2\x82\xAC\xC2\x81"}));
    EXPECT_EQ(cp.fromUtf8("\xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"),
              "\x80\x81\x8D\x8F\x90\x9D");
    EXPECT_EQ(failureOf([&] { files.openText(path("")); }), err::PathFileAccess);
}

TEST_F(WindowsFilesTest, AFileHeldExclusivelyIsAnAccessError) {
    WindowsFiles files;
    const std::string p = write("held.ini", "[A]\r\nx=1\r\n");
    HANDLE held = CreateFileW(widen(p).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(failureOf([&] { files.openText(p); }), err::PathFileAccess);
    WindowsProfile profile;
    EXPECT_EQ(profile.getInt("A", "x", -1, p), -1);
    WindowsPictureLoader pictures;
    EXPECT_EQ(failureOf([&] { pictures.load(p); }), err::PathFileAccess);
    CloseHandle(held);
    EXPECT_EQ(profile.getInt("A", "x", -1, p), 1);
}

using WindowsScriptingTest = WinDir;

TEST_F(WindowsScriptingTest, GetFileAndDateLastModifiedThroughTheSystemsObject) {
    WindowsScripting scripting;
    WindowsClock clock;
    const std::string p = write("werte.ini", "x");
    auto fso = scripting.createObject("Scripting.FileSystemObject");
    auto file = fso->getFile(p);
    const int64_t age = clock.now().micros - file->dateLastModified().micros;
    EXPECT_GT(age, -2'000'000);  // the object gives whole seconds
    EXPECT_LT(age, 60'000'000);
    // Read again when asked: a new modification time is seen through the same file object.
    FILETIME old{};
    const int64_t back = int64_t{3600} * 10'000'000;  // one hour in FILETIME units
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t t = ((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) - back;
    old.dwLowDateTime = static_cast<DWORD>(t);
    old.dwHighDateTime = static_cast<DWORD>(t >> 32);
    HANDLE h = CreateFileW(widen(p).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
    CloseHandle(h);
    const int64_t oldAge = clock.now().micros - file->dateLastModified().micros;
    EXPECT_GT(oldAge, int64_t{3590} * 1'000'000);
    EXPECT_LT(oldAge, int64_t{3700} * 1'000'000);
}

TEST_F(WindowsScriptingTest, FailuresAreTheObjectsOwn) {
    WindowsScripting scripting;
    EXPECT_EQ(failureOf([&] { scripting.createObject("Ver2.NoSuchObject"); }),
              err::CannotCreateObject);
    auto fso = scripting.createObject("scripting.filesystemobject");
    EXPECT_EQ(failureOf([&] { fso->getFile(path("gone.ini")); }), err::FileNotFound);
    // A directory: "File not found" on Windows; Wine's object fails with a general error (it
    // takes the thread's last error, which the call clears first, so no earlier one shows).
    EXPECT_EQ(failureOf([&] { fso->getFile(path("")); }),
              underWine() ? err::PathFileAccess : err::FileNotFound);
    EXPECT_EQ(failureOf([&] { fso->getFile(path("gone\\MBDiagValues.ini")); }), err::PathNotFound);
}

using WindowsProfileTest = WinDir;

TEST_F(WindowsProfileTest, TheProfileFunctionsRules) {
    WindowsProfile profile;
    const std::string p = write("Werte.ini",
                                "[Allgemein]\r\nZahl = 0x1F\r\nNeg=-7\r\nText=\"mit Blanks \"\r\n"
                                "Leer=\r\n; Kommentar=1\r\n[allgemein]\r\nZahl=99\r\n");
    EXPECT_EQ(profile.getInt("ALLGEMEIN", "zahl", -1, p), 31);
    EXPECT_EQ(profile.getInt("Allgemein", "Neg", -1, p), -7);
    EXPECT_EQ(profile.getInt("Allgemein", "Leer", -1, p), -1);
    EXPECT_EQ(profile.getInt("Allgemein", "Fehlt", -1, p), -1);
    EXPECT_EQ(profile.getString("Allgemein", "Text", "", 255, p), "mit Blanks ");
    EXPECT_EQ(profile.getString("Allgemein", "Text", "", 4, p), "mit");
    const std::string blanks(254, ' ');
    EXPECT_EQ(profile.getString("Allgemein", "Fehlt", blanks, 255, p), "");
    EXPECT_EQ(profile.getString("Allgemein", "Fehlt", blanks, 255, path("gone.ini")), "");
    EXPECT_EQ(profile.getInt("Allgemein", "Zahl", -1, path("")), -1);
}

TEST_F(WindowsProfileTest, UnicodeFilesAndTheSizeCap) {
    WindowsProfile profile(1024);
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[S]\r\nName=A")) utf16 += c, utf16 += '\0';
    utf16 += "\xE4\0\r\0\n\0"s;
    const std::string p = write("u16.ini", utf16);
    EXPECT_EQ(profile.getString("S", "Name", "", 255, p), "A\xC3\xA4");
    // The cut after 254 units ends on a whole character: a pair that does not fit is left out.
    std::string pair = "\xFF\xFE";
    for (char c : "[S]\r\nName=" + std::string(253, 'a')) pair += c, pair += '\0';
    pair += "\x3D\xD8\x00\xDE\r\0\n\0"s;  // U+1F600
    EXPECT_EQ(profile.getString("S", "Name", "", 255, write("pair.ini", pair)),
              std::string(253, 'a'));
    EXPECT_EQ(profile.getString("S", "Name", "", 256, path("pair.ini")),
              std::string(253, 'a') + "\xF0\x9F\x98\x80");
    const std::string big = write("big.ini", "[S]\r\nName=1\r\n" + std::string(2048, ';'));
    EXPECT_EQ(profile.getInt("S", "Name", -1, big), -1);
}

TEST(WindowsEnvironmentTest, CaseInsensitiveNamesAndWideValues) {
    WindowsEnvironment env;
    setEnvironmentVariable("VER2_WIN_TEST", "C:\\Temp\\\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(env.get("ver2_win_test"), "C:\\Temp\\\xC3\xA4\xE2\x82\xAC");
    setEnvironmentVariable("VER2_WIN_TEST", "");
    EXPECT_EQ(env.get("VER2_WIN_TEST"), "");
    setEnvironmentVariable("VER2_WIN_TEST", std::string(5000, 'x'));
    EXPECT_EQ(env.get("VER2_WIN_TEST")->size(), 5000u);
    setEnvironmentVariable("VER2_WIN_TEST", std::nullopt);
    EXPECT_EQ(env.get("VER2_WIN_TEST"), std::nullopt);
    EXPECT_EQ(env.get(""), std::nullopt);
}

TEST(WindowsClockTest, NowIsUtcAndSleepPauses) {
    WindowsClock clock;
    const DateTime before = clock.now();
    clock.sleep(50);
    const int64_t slept = clock.now().micros - before.micros;
    EXPECT_GE(slept, 40'000);
    // 1899-12-30 + now in days agrees with the C library's UTC time.
    const int64_t unixNow = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    EXPECT_NEAR(static_cast<double>(before.micros / 1'000'000 - int64_t{25569} * 86400),
                static_cast<double>(unixNow), 5.0);
}

using WindowsPictureTest = WinDir;

TEST_F(WindowsPictureTest, TheSharedDecoderDecides) {
    WindowsPictureLoader pictures;
    EXPECT_EQ(failureOf([&] { pictures.load(path("gone.gif")); }), err::FileNotFound);
    EXPECT_EQ(failureOf([&] { pictures.load(write("broken.gif", "GIF89a\x01")); }),
              err::InvalidPicture);
    EXPECT_EQ(failureOf([&] { pictures.load(path("")); }), err::PathFileAccess);
    // A 1x1 uncompressed 24-bit BMP.
    std::string bmp = "BM";
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bmp += static_cast<char>(v >> (8 * i));
    };
    le(58, 4), le(0, 4), le(54, 4), le(40, 4), le(1, 4), le(1, 4), le(1, 2), le(24, 2);
    le(0, 4), le(4, 4), le(0, 4), le(0, 4), le(0, 4), le(0, 4), le(0x00FF00, 4);
    EXPECT_EQ(pictures.load(write("ok.bmp", bmp))->path, path("ok.bmp"));
    EXPECT_TRUE(pictures.load("")->isEmpty());
}

}  // namespace
}  // namespace ver2

namespace ver2 {
namespace {

using WindowsReadBlockTest = WinDir;

// The profile functions read the file at every call; a read block answers from the version
// each file had at its first lookup in the block, and the next block sees the new one.
TEST_F(WindowsReadBlockTest, ABlockAnswersFromOneVersionOfEachFile) {
    WindowsProfile profile;
    const std::string p = write("Werte.ini", "[S]\r\nA=1\r\nB=1\r\n");
    const std::string later = path("later.ini");
    profile.beginReadBlock();
    profile.beginReadBlock();  // nested: the outer block counts
    EXPECT_EQ(profile.getInt("S", "A", -1, p), 1);
    write("Werte.ini", "[S]\r\nA=2\r\nB=2\r\nC=2\r\n");
    profile.endReadBlock();
    EXPECT_EQ(profile.getInt("S", "B", -1, p), 1);
    EXPECT_EQ(profile.getString("S", "C", "", 255, p), "");
    // Missing at its first lookup: missing for the rest of the block.
    EXPECT_EQ(profile.getInt("S", "A", -1, later), -1);
    write("later.ini", "[S]\r\nA=3\r\n");
    EXPECT_EQ(profile.getInt("S", "A", -1, later), -1);
    profile.endReadBlock();
    EXPECT_EQ(profile.getInt("S", "B", -1, p), 2);
    EXPECT_EQ(profile.getInt("S", "A", -1, later), 3);
    profile.endReadBlock();  // an unmatched end does nothing
    EXPECT_EQ(profile.getInt("S", "C", -1, p), 2);
}

// The reset of the attributes inside a block goes through the handle of the block's read and
// clears the file's bits as the reset by the path does; a second reset in the block, one of a
// file the block did not read and one after the block go by the path. (The read-only bit
// stands for the archive bit, which Wine does not keep.)
TEST_F(WindowsReadBlockTest, AResetInsideABlockClearsTheFileReadAsByThePath) {
    WindowsProfile profile;
    WindowsFiles files(CodePage("WINDOWS-1252"), &profile);
    const std::string p = write("Werte.ini", "[S]\r\nA=1\r\n");
    const auto readOnly = [&](const std::string& file) {
        SetFileAttributesW(widen(file).c_str(), FILE_ATTRIBUTE_READONLY);
    };
    readOnly(p);
    profile.beginReadBlock();
    EXPECT_EQ(profile.getInt("S", "A", -1, p), 1);
    files.setAttributesNormal(p);
    EXPECT_EQ(files.getAttributes(p) & attr::ReadOnly, 0);
    readOnly(p);  // once more in the same block: by the path
    files.setAttributesNormal(p);
    EXPECT_EQ(files.getAttributes(p) & attr::ReadOnly, 0);
    const std::string other = write("other.ini", "x");
    readOnly(other);
    files.setAttributesNormal(other);
    EXPECT_EQ(files.getAttributes(other) & attr::ReadOnly, 0);
    profile.endReadBlock();
    readOnly(p);
    files.setAttributesNormal(p);  // after the block: by the path
    EXPECT_EQ(files.getAttributes(p) & attr::ReadOnly, 0);
    EXPECT_EQ(failureOf([&] { files.setAttributesNormal(path("gone.ini")); }), err::FileNotFound);
}

// Inside a block the answers come from one read of the file (its own text where it is plain,
// else the system's lines of the section); outside, every call is the system's. For each text
// below, plain or not, every lookup must answer the same in both.
TEST_F(WindowsReadBlockTest, EveryAnswerInsideABlockIsTheProfileFunctionsOwn) {
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[S]\r\nA=16\r\nText=wide\r\n")) utf16 += c, utf16 += '\0';
    const std::string texts[] = {
        "[S]\r\nA=1\r\nText=Meldung \xE4\xF6\xFC\r\nZahl=42\r\n",          // plain, Windows-1252
        "[S]\nA=1\nText=only line feeds\n[T]\nA=2",                        // no final line end
        "[S]\r\nA=1\r\na=2\r\nTEXT=first\r\nText=second\r\n",              // the first entry wins
        "[S]\r\nA = 1\r\n  Text=  blanks around  \r\nZahl=\t7\t\r\n",      // blanks to trim
        "[S]\r\nText=\"quoted \"\r\nA='1'\r\nZahl=\"\"\r\n",               // quotes to strip
        "[S]\r\nA\r\nA=1\r\nText\r\n",                                     // entries without '='
        "[S]\r\nA=\r\nText=\r\nZahl=0x1F\r\n",                             // empty, hex
        "[S]\r\nA=-7\r\nZahl=007\r\nText=123456789012\r\n",                // sign, zeros, long
        "[S]\r\nA=1\r\n[s]\r\nA=2\r\nZahl=3\r\n",                          // the section twice
        "A=0\r\n[S]\r\nA=1\r\n",                                           // before any section
        "[S]\r\n;A=9\r\nA=1\r\n; Text=comment\r\n",                        // comments
        "[S]\rA=1\rText=cr only\r",                                        // old line ends
        std::string("[S]\r\nA=1\0 2\r\nText=x\0y\r\n", 26),                // NUL bytes
        "[S]\r\nText=no-break\xA0\r\nA=1\x1A\r\n",                         // blanks beyond ASCII
        "\xEF\xBB\xBF[S]\r\nA=1\r\nTe\xE2\x84\xAAt=kelvin\r\nText=x\r\n",  // UTF-8, a Kelvin sign
        utf16,
        "[ S ]\r\nA=1\r\n[S]x\r\nText=after\r\n",  // odd section headers
        "",
    };
    const char* sections[] = {"S", "s", "T", "Fehlt"};
    const char* keys[] = {"A", "a", "Text", "Zahl", "Fehlt"};
    WindowsProfile profile;
    int n = 0;
    for (const std::string& text : texts) {
        const std::string p = write("case" + std::to_string(n++) + ".ini", text);
        for (const char* section : sections) {
            for (const char* key : keys) {
                const std::string direct255 = profile.getString(section, key, "", 255, p);
                const std::string direct5 = profile.getString(section, key, "dflt", 5, p);
                const int32_t directInt = profile.getInt(section, key, -1, p);
                profile.beginReadBlock();
                EXPECT_EQ(profile.getString(section, key, "", 255, p), direct255)
                    << "case " << n - 1 << " [" << section << "] " << key;
                EXPECT_EQ(profile.getString(section, key, "dflt", 5, p), direct5)
                    << "case " << n - 1 << " [" << section << "] " << key;
                EXPECT_EQ(profile.getInt(section, key, -1, p), directInt)
                    << "case " << n - 1 << " [" << section << "] " << key;
                profile.endReadBlock();
            }
        }
    }
}

}  // namespace
}  // namespace ver2
