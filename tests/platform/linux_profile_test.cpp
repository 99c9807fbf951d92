// SPDX-License-Identifier: Apache-2.0
// The profile reader against real files: the Windows profile-file rules, the cache that must
// see every rewrite, and files that must read as missing without blocking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <ostream>

#include "platform/linux/LinuxServices.h"
#include "tests/TestFiles.h"

namespace ver2::test {
namespace {

using namespace std::string_literals;

// One lookup: the raw bytes of the file, the section and key as the caller asks for them, and the
// value expected back in UTF-8.
struct StringCase {
    const char* what;
    std::string content;
    std::string section, key;
    std::string expected;  // "" = not found
    // Counts the terminator too, so 255 leaves room for 254 characters and 4 cuts "abcdef" to
    // "abc". Rows that omit it get 255.
    int bufferSize = 255;
};

// Repeats a whole string, which the std::string fill constructor cannot do for a character of
// several bytes. The count is of copies: 254 copies of C3 A9 are 508 bytes. A count of 0 or less
// gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Must stay above the table, whose initialisers use it; globals in one file are initialised in the
// order they are defined.
const std::string kBom = "\xEF\xBB\xBF";

// A file saved as "Unicode": the byte-order mark, then UTF-16 in the given byte order.
std::string utf16(const std::u16string& text, bool bigEndian = false) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Walks UTF-16 units, not characters, so a surrogate pair is written as its two halves and an
    // unpaired half goes out unchanged, which the surrogate case needs.
    for (const char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        // The braces build a string of exactly two bytes, so the zero half of an ASCII character
        // is kept: '=' becomes 3D 00 in little-endian order and 00 3D in big-endian order.
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

const StringCase kStringCases[] = {
    {"LF line ends", "[S]\nk=v\n", "S", "k", "v"},
    {"CR-only line ends", "[S]\rj=1\rk=v\r", "S", "k", "v"},
    {"CR LF line ends leave no CR", "[S]\r\nk=v\r\n", "S", "k", "v"},
    {"blanks around names and values", "  [ S ]  \n\t k \t=\t v  w \x0b\x0c\x1a\n", "S", "k",
     "v  w"},
    {"requested names are trimmed", "[S]\nk=v\n", " S ", "\tk ", "v"},
    // A NUL ends a name or a value, found on the whole line: in a key before "=", after a
    // key, in a value after its blanks, in a section header, and the same in UTF-16.
    {"NUL ends the value", "[S]\nk=ab\0cd\nj=x\n"s, "S", "k", "ab"},
    {"line after a NUL reads normally", "[S]\nk=ab\0cd\nj=x\n"s, "S", "j", "x"},
    {"NUL before = ends the key", "[S]\nk\0=3\nk=2\n"s, "S", "k", "3"},
    {"what follows a NUL in a key is not the key", "[S]\nk\0x=2\n"s, "S", "k", "2"},
    {"blanks before a NUL in a value stay", "[S]\nk=ab  \0 cd\n"s, "S", "k", "ab  "},
    {"NUL in a section header ends its name", "[S\0]\nk=1\n"s, "S", "k", "1"},
    {"UTF-16 NUL positions", utf16(u"[S\0]\nk\0x=ab \0c\n"s), "S", "k", "ab "},
    {"[Diag without ] is no header", "[S]\n[Diag\nk=v\n", "S", "k", "v"},
    {"[Diag without ] opens nothing", "[S]\n[Diag\nk=v\n", "Diag", "k", ""},
    {"header name runs to the last ]", "[a]b] junk\nk=v\n", "a]b", "k", "v"},
    {"value split at the first =", "[S]\na=b=c\n", "S", "a", "b=c"},
    {"line without = is no entry", "[S]\nk\nk=v\n", "S", "k", "v"},
    {"comment line", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
    {"section and key ignore case", "[MB_Diag]\nIpc_Fans=3\n", "mb_DIAG", "IPC_FANS", "3"},
    {"first section wins", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "k", "1"},
    {"later section of the same name not searched", "[S]\nk=1\n[s]\nj=3\n", "S", "j", ""},
    {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
    {"no inline comments", "[S]\nk=5 ; note\n", "S", "k", "5 ; note"},
    {"double quotes removed", "[S]\nk=\"quoted value\"\n", "S", "k", "quoted value"},
    {"single quotes removed", "[S]\nk='x'\n", "S", "k", "x"},
    {"blanks inside quotes kept", "[S]\nk=\" a \"\n", "S", "k", " a "},
    {"unmatched quotes kept", "[S]\nk=\"abc'\n", "S", "k", "\"abc'"},
    {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
    {"empty quotes are not found", "[S]\nk=\"\"\n", "S", "k", ""},
    {"empty value is not found", "[S]\nk=\nj=1\n", "S", "k", ""},
    {"missing key", "[S]\nj=1\n", "S", "k", ""},
    {"missing section", "[T]\nk=1\n", "S", "k", ""},
    {"entries before the first section belong to none", "k=1\n[S]\nj=2\n", "S", "k", ""},
    {"Windows-1252 byte converted", "[S]\nk=caf\xE9\n", "S", "k", "caf\xC3\xA9"},
    {"Windows-1252 section name matched",
     "[Gr\xF6\xDF"
     "e]\nk=1\n",
     "Gr\xC3\xB6\xC3\x9F"
     "e",
     "k", "1"},
    {"BOM file taken as UTF-8",
     kBom + "[S]\nk=Gr\xC3\xBC\xC3\x9F"
            "e\n",
     "S", "k",
     "Gr\xC3\xBC\xC3\x9F"
     "e"},
    {"BOM file section in UTF-8",
     kBom + "[Gr\xC3\xB6\xC3\x9F"
            "e]\nk=1\n",
     "Gr\xC3\xB6\xC3\x9F"
     "e",
     "k", "1"},
    {"cut at 254 bytes", "[S]\nk=" + std::string(300, 'x') + "\n", "S", "k", std::string(254, 'x')},
    {"cut counts code-page bytes, not UTF-8", "[S]\nk=" + repeat("\xE9", 300) + "\n", "S", "k",
     repeat("\xC3\xA9", 254)},
    // The buffer of a Unicode file counts characters, as the Windows profile functions count
    // them (UTF-16 units), not UTF-8 bytes; a character is never split.
    {"UTF-8 value of 201 characters is not cut", kBom + "[S]\nk=a" + repeat("\xC3\xA9", 200) + "\n",
     "S", "k", "a" + repeat("\xC3\xA9", 200)},
    {"UTF-8 cut at 254 characters", kBom + "[S]\nk=a" + repeat("\xE2\x82\xAC", 300) + "\n", "S",
     "k", "a" + repeat("\xE2\x82\xAC", 253)},
    {"UTF-8 cut never splits a pair",
     kBom + "[S]\nk=" + std::string(253, 'a') + "\xF0\x9F\x98\x80\n", "S", "k",
     std::string(253, 'a')},
    {"UTF-16LE file", utf16(u"[Project]\r\nVersion=2.4 \u041F\u0440\u0430\u0433\u0430\r\n"),
     "project", "VERSION", "2.4 \xD0\x9F\xD1\x80\xD0\xB0\xD0\xB3\xD0\xB0"},
    {"UTF-16BE file", utf16(u"[ServicePack]\nSPIndex=4\n", true), "ServicePack", "SPIndex", "4"},
    {"UTF-16LE file without the key", utf16(u"[ServicePack]\r\nOther=4\r\n"), "ServicePack",
     "SPIndex", ""},
    {"UTF-16BE file without the section", utf16(u"[Project]\nSPIndex=4\n", true), "ServicePack",
     "SPIndex", ""},
    {"UTF-16 quotes, blanks and the first of two keys", utf16(u"[S]\r\n k = \"a b\" \r\nk=2\r\n"),
     "S", "k", "a b"},
    {"UTF-16 pair and unpaired surrogates", utf16(u"[S]\nk=\U0001F600|\xD800|\xDC00\n"), "S", "k",
     "\xF0\x9F\x98\x80|\xEF\xBF\xBD|\xEF\xBF\xBD"},
    {"UTF-16 with an odd last byte", utf16(u"[S]\nk=v") + "x", "S", "k", "v?"},
    {"UTF-16 value of 200 characters is not cut",
     utf16(u"[S]\nk=" + std::u16string(200, u'\u00E9')), "S", "k", repeat("\xC3\xA9", 200)},
    {"UTF-16 cut at 254 characters", utf16(u"[S]\nk=" + std::u16string(300, u'\u00E9')), "S", "k",
     repeat("\xC3\xA9", 254)},
    // A broken sequence after the mark is one U+FFFD: a stray byte, a lead byte without its
    // continuation, the longest start of a three-byte form, each byte of an encoded surrogate.
    {"invalid UTF-8 after the mark",
     kBom + "[S]\nk=a\xFF"
            "b\xC3"
            "c\xE2\x82x\xED\xA0\x80y\xF0\x9F\x98\x80\n",
     "S", "k",
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD"
     "c\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy\xF0\x9F\x98\x80"},
    {"FF FE in the middle is no mark", "[S]\nk=\xFF\xFE\n", "S", "k", "\xC3\xBF\xC3\xBE"},
    {"small buffer", "[S]\nk=abcdef\n", "S", "k", "abc", 4},
    {"buffer of one holds only the terminator", "[S]\nk=abcdef\n", "S", "k", "", 1},
};

// Names the case by what it shows, in test names and failure output.
void PrintTo(const StringCase& c, std::ostream* os) {
    *os << c.what;
}

// Holds no state; it hands one StringCase to each run, so every rule passes or fails under its own
// test.
class ProfileRule : public ::testing::TestWithParam<StringCase> {};

// Each case writes its bytes to a new directory and reads them with a new reader, so no earlier
// file or cached content can affect the result.
TEST_P(ProfileRule, ReadsTheValueTheWindowsProfileCallWould) {
    const StringCase& c = GetParam();
    TempDir dir;
    dir.write("v.ini", c.content);
    // The code page for files without a byte-order mark: byte E9 is then é, returned as C3 A9.
    CodePage cp("WINDOWS-1252");
    ProfileReader reader(cp);
    // The default is 254 blanks, which no row expects. A lookup that finds nothing must return an
    // empty string, so a reader that handed back the default would fail.
    EXPECT_EQ(reader.getString(c.section, c.key, std::string(254, ' '), c.bufferSize,
                               dir.str() + "/v.ini"),
              c.expected)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileRule, ::testing::ValuesIn(kStringCases));

struct IntCase {
    std::string value;  // as written after "k="
    int32_t expected;
};

// Numbers wrap to 32 bits and are then read as signed: 4294967295 gives -1, 4294967296 gives 0,
// and 99999999999 less 23 times 4294967296 gives 1215752191. Parsing stops at the first character
// that does not fit, so "3.9" is 3 and "abc" is 0. With 29 characters counted, 28 zeros and a 7
// still give 7, while one more zero pushes the 7 out and leaves 0.
const IntCase kIntCases[] = {
    {"42", 42},
    {"42abc", 42},
    {"0x1F", 31},
    {"0X1f", 0},  // lower case only
    {"4294967295", -1},
    {"4294967296", 0},
    {"70000", 70000},
    {"99999999999", 1215752191},
    {"-12", -12},
    {"+7", 7},
    {"-0x10", -16},
    {"010", 10},
    {"3.9", 3},
    {"abc", 0},
    {"-", 0},
    {"0x", 0},
    {"\" 42\"", 42},
    {"", -5},  // empty: the default
    // The system's conversion at base 0: binary and octal prefixes in lower case, every
    // control character skipped before the sign.
    {"0b101", 5},
    {"0o17", 15},
    {"0B1", 0},
    {"0O7", 0},
    {"0b2", 0},
    {"-0o7", -7},
    {"\x01"
     "2",
     2},
    {"\x1f\x02-3", -3},
    // The call reads the value into a buffer of 30: 29 characters count, leading zeros too.
    {std::string(28, '0') + "7", 7},
    {std::string(29, '0') + "7", 0},
    {std::string(40, '0') + "2", 0},
    {"12345678901234567890123456789", 1849262357},
};

// One reader serves the whole table, and a failed row does not stop the rest.
TEST(ProfileInteger, ParsesLikeTheWindowsProfileCall) {
    TempDir dir;
    CodePage cp("WINDOWS-1252");
    ProfileReader reader(cp);
    int n = 0;
    for (const IntCase& c : kIntCases) {
        // A new file name for each value, so this test does not depend on the reader noticing a
        // rewrite.
        const auto file = dir.write(std::to_string(++n) + ".ini", "[S]\nk=" + c.value + "\n");
        // The default of -5 is expected only for the empty value, so a key that was not found
        // cannot pass for text that parses to 0.
        EXPECT_EQ(reader.getInt("S", "k", -5, file), c.expected) << c.value;
    }
}

TEST(ProfileInteger, ReadsUtf16FilesInEitherByteOrder) {
    TempDir dir;
    CodePage cp("WINDOWS-1252");
    ProfileReader reader(cp);
    for (const bool big : {false, true}) {
        // Both rounds write the same path through the same reader, and both encodings have the
        // same length. The second round must therefore pick up the new bytes and their new byte
        // order.
        const std::string file =
            dir.write("v.ini", utf16(u"[MB_DIAG_CURRENT]\r\nIPC_FANS=3\r\n", big)).string();
        EXPECT_EQ(reader.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, file), 3) << big;
        // The same file without the key: the default must come back in either byte order.
        EXPECT_EQ(reader.getInt("MB_DIAG_CURRENT", "IPC_TEMP", -1, file), -1) << big;
    }
}

// Two different defaults, -1 and 7, show that the caller's own value is returned and not a fixed
// one.
TEST(ProfileInteger, GivesTheDefaultForMissingFileSectionAndKey) {
    TempDir dir;
    dir.write("v.ini", "[S]\nk=1\n");
    CodePage cp("WINDOWS-1252");
    ProfileReader reader(cp);
    EXPECT_EQ(reader.getInt("S", "k", -1, dir.str() + "/none.ini"), -1);
    EXPECT_EQ(reader.getInt("T", "k", -1, dir.str() + "/v.ini"), -1);
    EXPECT_EQ(reader.getInt("S", "j", 7, dir.str() + "/v.ini"), 7);
    // Unlike getInt, getString does not hand back the default for a missing file: the result is
    // empty, not "def".
    EXPECT_EQ(reader.getString("S", "k", "def", 255, dir.str() + "/none.ini"), "");
}

TEST(ProfilePath, MapsWindowsStylePathsWithDriveAndCase) {
    TempDir dir;
    // Directory and file name are written in a different case from the request below, which also
    // uses backslashes and a drive letter.
    dir.write("Temp/MBDiagValues.ini", "[MB_DIAG_CURRENT]\nIPC_FANS=2\n");
    // Maps drive C to the temporary directory and has to come before the lookup.
    ScopedEnv drive("VER2_DRIVE_C", dir.str().c_str());
    CodePage cp("WINDOWS-1252");
    ProfileReader reader(cp);
    EXPECT_EQ(reader.getInt("MB_DIAG_CURRENT", "IPC_FANS", -1, "C:\\TEMP\\mbdiagvalues.INI"), 2);
}

// Rewrites `path` in place with `bytes` (same inode), keeping nothing else.
void rewriteInPlace(const std::filesystem::path& path, const std::string& bytes) {
    // Mode r+b keeps the inode and does not shorten the file, so the new content must be at least
    // as long as the old or the old end remains. The caller here writes 8 bytes over 8.
    FILE* f = std::fopen(path.c_str(), "r+b");
    // A fatal assertion leaves only this helper; the calling test carries on with its next line.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing writes out the buffered bytes. This has to happen before the caller sets the
    // modification time, since a later write would change it again.
    std::fclose(f);
}

struct stat statOf(const std::filesystem::path& p) {
    // Zeroed first, so if stat fails the caller gets a struct of zeros rather than indeterminate
    // values.
    struct stat st {};
    stat(p.c_str(), &st);
    return st;
}

void setMtime(const std::filesystem::path& p, timespec mtime) {
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[2] = {mtime, mtime};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST(ProfileCache, SeesARenameOverWithSameSizeAndSameModificationTime) {
    TempDir dir;
    const auto file = dir.write("v.ini", "[S]\nk=1\n");
    CodePage cp("WINDOWS-1252");
    ProfileReader reader(cp);
    // This first read gives the reader something to cache; without it the test would prove nothing
    // about noticing the change.
    ASSERT_EQ(reader.getInt("S", "k", -1, file), 1);
    const timespec before = statOf(file).st_mtim;
    const auto fresh = dir.write("v.tmp", "[S]\nk=2\n");
    // The new file now has the old one's size of 8 bytes and its modification time to the
    // nanosecond. A cache that compared only those two would still answer 1.
    setMtime(fresh, before);
    // Rename puts another inode under the same name, which a reader can use to tell the files
    // apart.
    std::filesystem::rename(fresh, file);
    EXPECT_EQ(reader.getInt("S", "k", -1, file), 2);
}

TEST(ProfileCache, SeesAnInPlaceRewriteWithinTheSameSecond) {
    TempDir dir;
    const auto file = dir.write("v.ini", "[S]\nk=1\n");
    CodePage cp("WINDOWS-1252");
    ProfileReader reader(cp);
    ASSERT_EQ(reader.getInt("S", "k", -1, file), 1);
    // Taken before the rewrite, so the time set below is built from the one the reader saw at its
    // first read.
    timespec t = statOf(file).st_mtim;
    rewriteInPlace(file, "[S]\nk=3\n");
    // Flipping the lowest bit always changes the value and keeps it within the valid range, as the
    // largest one, 999999999, is odd and goes down to 999999998.
    t.tv_nsec ^= 1;  // same second, same size: only the nanoseconds tell
    setMtime(file, t);
    EXPECT_EQ(reader.getInt("S", "k", -1, file), 3);
    // and a file that disappears is missing at once, not served from the cache
    std::filesystem::remove(file);
    EXPECT_EQ(reader.getInt("S", "k", -1, file), -1);
}

TEST(ProfileBadFiles, DirectoryFifoDeviceAndOversizedFileReadAsMissingWithoutBlocking) {
    TempDir dir;
    CodePage cp("WINDOWS-1252");
    // The second argument caps the file size at 100 bytes for this reader, so the limit can be
    // tested with small files.
    ProfileReader reader(cp, 100);
    std::filesystem::create_directory(dir.path() / "d.ini");
    // With no writer on the FIFO, a plain blocking open for reading would never return.
    ASSERT_EQ(mkfifo((dir.path() / "f.ini").c_str(), 0600), 0);
    // The entry takes 8 bytes and the other 92 are semicolons, which form a comment line: exactly
    // 100 bytes, the largest size still read. One more semicolon makes big.ini 101 bytes.
    const std::string fits = "[S]\nk=1\n" + std::string(100 - 8, ';');
    dir.write("fits.ini", fits);
    dir.write("big.ini", fits + ";");
    EXPECT_EQ(reader.getInt("S", "k", -1, dir.str() + "/fits.ini"), 1);
    EXPECT_EQ(reader.getInt("S", "k", -1, dir.str() + "/big.ini"), -1);
    EXPECT_EQ(reader.getInt("S", "k", -1, dir.str() + "/d.ini"), -1);
    EXPECT_EQ(reader.getString("S", "k", "", 255, dir.str() + "/f.ini"), "");
    // This device never reaches an end, so a reader that read until end of file would not finish.
    EXPECT_EQ(reader.getInt("S", "k", -1, "/dev/zero"), -1);
    // a file that grows past the cap after it was read once is no longer served
    dir.write("fits.ini", fits + ";");
    EXPECT_EQ(reader.getInt("S", "k", -1, dir.str() + "/fits.ini"), -1);
}

}  // namespace
}  // namespace ver2::test
