// Path mapping, code-page conversion and the environment lookup of the Linux services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/LinuxServices.h"
#include "platform/linux/PathMapper.h"
#include "tests/TestFiles.h"

namespace ver2::test {
namespace {

// Checks how the Linux services turn the program's Windows-style input into native form, in three
// groups. The path tests create real files in a temporary directory and point VER2_DRIVE_C at it,
// so a mapped path can be compared with the spelling on disk. The code-page tests convert fixed
// byte strings each way, and the lookup tests set variables for their own scope and read them back
// through LinuxEnvironment.
class PathMapping : public ::testing::Test {
  protected:
    PathMapping() {
        dir.write("Sub/File.ini", "x");
        // Two directories differ only in case and hold different files, so a result shows which
        // one was chosen. This needs a case-sensitive file system.
        dir.write("Data/a.txt", "a");
        dir.write("DATA/b.txt", "b");
    }
    std::string under(const std::string& rel) const { return dir.str() + "/" + rel; }
    TempDir dir;
    // Must stay below dir: members are initialised in the order of declaration, and this one reads
    // dir.str().
    ScopedEnv drive{"VER2_DRIVE_C", dir.str().c_str()};
};

TEST_F(PathMapping, TurnsBackslashesIntoSlashes) {
    EXPECT_EQ(toNativePath(dir.str() + "\\Sub\\File.ini"), under("Sub/File.ini"));
}

TEST_F(PathMapping, MapsTheDriveLetterInEitherCaseToItsDirectory) {
    EXPECT_EQ(toNativePath("c:\\Sub\\File.ini"), under("Sub/File.ini"));
    EXPECT_EQ(toNativePath("C:\\Sub\\File.ini"), under("Sub/File.ini"));
    // Without a backslash after the colon the path still starts at the drive's directory.
    EXPECT_EQ(toNativePath("C:Sub\\File.ini"), under("Sub/File.ini"));
}

TEST_F(PathMapping, UsesTheRootForADriveWithoutSetting) {
    ScopedEnv none("VER2_DRIVE_Q", nullptr);
    EXPECT_EQ(toNativePath("q:\\no-such-dir-ver2\\x.txt"), "/no-such-dir-ver2/x.txt");
    EXPECT_EQ(toNativePath("\\no-such-dir-ver2\\MBDiagValues.ini"),
              "/no-such-dir-ver2/MBDiagValues.ini");
}

TEST_F(PathMapping, FindsComponentsWithoutRegardToCasePreferringTheExactSpelling) {
    EXPECT_EQ(toNativePath("C:\\SUB\\file.INI"), under("Sub/File.ini"));
    // Data matches too when case is ignored; the exact spelling has to win, or the result would
    // name a directory without b.txt.
    EXPECT_EQ(toNativePath("C:\\DATA\\b.txt"), under("DATA/b.txt"));
    EXPECT_EQ(toNativePath("C:\\Data\\a.txt"), under("Data/a.txt"));
    // from the first component that matches nothing on, the path stays as spelled
    EXPECT_EQ(toNativePath("C:\\sub\\Missing\\X.ini"), under("Sub/Missing/X.ini"));
}

TEST_F(PathMapping, KeepsRelativePathsRelativeToTheWorkingDirectory) {
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The working directory belongs to the whole process, so both results are taken first and the
    // old directory is restored before anything is compared.
    const std::string mapped = toNativePath("sub\\FILE.ini");
    const std::string missing = toNativePath("Parameter\\Program.ini");
    std::filesystem::current_path(old);
    EXPECT_EQ(mapped, "Sub/File.ini");
    EXPECT_EQ(missing, "Parameter/Program.ini");
}

TEST_F(PathMapping, ConvertsAUtf8PathToTheCodePageFirst) {
    // The name on disk holds the single byte E9, while the path asked for spells the same letter
    // as C3 A9. Unconverted, those two bytes would match no entry.
    dir.write("caf\xE9.ini", "x");
    CodePage cp("WINDOWS-1252");
    EXPECT_EQ(toNativePath("C:\\CAF\xC3\xA9.ini", cp), under("caf\xE9.ini"));
}

TEST(CodePageConversion, ConvertsWindows1252BothWaysAndMarksWhatCannotBeConverted) {
    CodePage cp("WINDOWS-1252");
    EXPECT_EQ(cp.name(), "WINDOWS-1252");
    EXPECT_EQ(cp.toUtf8("plain text"), "plain text");
    EXPECT_EQ(cp.toUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(cp.fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(cp.toUtf8("a\x81z"), "a?z");  // undefined in the code page
    // One mark stands for each character, not each byte: six bytes of UTF-8 give two marks.
    EXPECT_EQ(cp.fromUtf8("a\xE6\x97\xA5\xE6\x9C\xAC"
                          "z"),
              "a??z");                             // not in the code page
    // The z after the lone C3 is kept; only the broken lead byte is replaced.
    EXPECT_EQ(cp.fromUtf8("a\xFF\xC3z"), "a??z");  // broken UTF-8
    EXPECT_EQ(cp.fromUtf8("end\xC3"), "end?");     // cut inside a character
}

TEST(CodePageConversion, FollowsTheSettingAndFallsBackForAnUnknownName) {
    {
        ScopedEnv setting("VER2_CODEPAGE", "ISO-8859-15");
        CodePage cp;
        EXPECT_EQ(cp.name(), "ISO-8859-15");
        // The euro sign is A4 here but 80 in Windows-1252, so this byte proves that the setting
        // was used.
        EXPECT_EQ(cp.fromUtf8("\xE2\x82\xAC"), "\xA4");
    }
    CodePage bad("NO-SUCH-CODEPAGE");
    EXPECT_EQ(bad.name(), "WINDOWS-1252");
    EXPECT_EQ(bad.toUtf8("\xE9"), "\xC3\xA9");
}

class EnvironmentLookup : public ::testing::Test {
  protected:
    // Declared before env, which is constructed from it.
    CodePage cp{"WINDOWS-1252"};
    LinuxEnvironment env{cp};
};

TEST_F(EnvironmentLookup, TellsUnsetFromEmptyAndKeepsBlanks) {
    ScopedEnv unset("VER2_TEST_UNSET", nullptr);
    ScopedEnv empty("VER2_TEST_EMPTY", "");
    ScopedEnv blank("VER2_TEST_BLANK", " value ");
    const std::string longValue(5000, 'x');
    ScopedEnv big("VER2_TEST_LONG", longValue.c_str());
    EXPECT_EQ(env.get("VER2_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(env.get("VER2_TEST_EMPTY"), "");
    EXPECT_EQ(env.get("VER2_TEST_BLANK"), " value ");
    EXPECT_EQ(env.get("VER2_TEST_LONG"), longValue);
    EXPECT_EQ(env.get(""), std::nullopt);
    // This is the whole text of the entry as the environment stores it, so a lookup that merely
    // compared prefixes would wrongly find it.
    EXPECT_EQ(env.get("VER2_TEST_BLANK= value "), std::nullopt);
}

TEST_F(EnvironmentLookup, FallsBackToAnyCaseButPrefersTheExactName) {
    ScopedEnv upper("VER2_TEST_TEMP", "upper");
    EXPECT_EQ(env.get("Ver2_Test_Temp"), "upper");
    ScopedEnv mixed("Ver2_Test_Temp", "mixed");
    EXPECT_EQ(env.get("Ver2_Test_Temp"), "mixed");
    EXPECT_EQ(env.get("VER2_TEST_TEMP"), "upper");
    // Neither variable has this exact spelling, so which one answers is left open.
    const auto either = env.get("ver2_test_temp");
    ASSERT_TRUE(either.has_value());
    EXPECT_TRUE(*either == "upper" || *either == "mixed") << *either;
}

TEST_F(EnvironmentLookup, ConvertsNameAndValueThroughTheCodePage) {
    // The literal is split before the e, which is a hex digit and would otherwise become part of
    // the escape for DF.
    ScopedEnv var("VER2_T\xC4ST",
                  "C:\\Gr\xF6\xDF"
                  "e");
    EXPECT_EQ(env.get("VER2_T\xC3\x84ST"),
              "C:\\Gr\xC3\xB6\xC3\x9F"
              "e");
}

}  // namespace
}  // namespace ver2::test
