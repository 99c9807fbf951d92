// SPDX-License-Identifier: Apache-2.0
// Path mapping, code-page conversion and the environment lookup of the Linux services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/LinuxServices.h"
#include "platform/linux/PathMapper.h"
#include "tests/TestFiles.h"

namespace ver2::test {
namespace {

class PathMapping : public ::testing::Test {
  protected:
    PathMapping() {
        dir.write("Sub/File.ini", "x");
        dir.write("Data/a.txt", "a");
        dir.write("DATA/b.txt", "b");
    }
    std::string under(const std::string& rel) const { return dir.str() + "/" + rel; }
    TempDir dir;
    ScopedEnv drive{"VER2_DRIVE_C", dir.str().c_str()};
};

TEST_F(PathMapping, TurnsBackslashesIntoSlashes) {
    EXPECT_EQ(toNativePath(dir.str() + "\\Sub\\File.ini"), under("Sub/File.ini"));
}

TEST_F(PathMapping, MapsTheDriveLetterInEitherCaseToItsDirectory) {
    EXPECT_EQ(toNativePath("c:\\Sub\\File.ini"), under("Sub/File.ini"));
    EXPECT_EQ(toNativePath("C:\\Sub\\File.ini"), under("Sub/File.ini"));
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
    EXPECT_EQ(toNativePath("C:\\DATA\\b.txt"), under("DATA/b.txt"));
    EXPECT_EQ(toNativePath("C:\\Data\\a.txt"), under("Data/a.txt"));
    // from the first component that matches nothing on, the path stays as spelled
    EXPECT_EQ(toNativePath("C:\\sub\\Missing\\X.ini"), under("Sub/Missing/X.ini"));
}

TEST_F(PathMapping, KeepsRelativePathsRelativeToTheWorkingDirectory) {
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string mapped = toNativePath("sub\\FILE.ini");
    const std::string missing = toNativePath("Parameter\\Program.ini");
    std::filesystem::current_path(old);
    EXPECT_EQ(mapped, "Sub/File.ini");
    EXPECT_EQ(missing, "Parameter/Program.ini");
}

// File names are UTF-8 bytes and pass unconverted, also below a drive named in UTF-8.
TEST_F(PathMapping, PassesUtf8NamesUnconvertedUnderAnyDriveDirectory) {
    dir.write("Anlage_\xC3\xA4/Parameter/Program.ini", "x");
    dir.write("\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3/x.ini", "x");
    EXPECT_EQ(toNativePath("C:\\anlage_\xC3\xA4\\PARAMETER\\Program.ini"),
              under("Anlage_\xC3\xA4/Parameter/Program.ini"));
    EXPECT_EQ(toNativePath(dir.str() + "/\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3\\X.INI"),
              under("\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3/x.ini"));
    TempDir drive;
    drive.write("\xC3\x8Dnfo/Data/a.txt", "a");
    const std::string root = drive.str() + "/\xC3\x8Dnfo";
    ScopedEnv c("VER2_DRIVE_D", root.c_str());
    EXPECT_EQ(toNativePath("d:\\data\\A.TXT"), root + "/Data/a.txt");
}

// The file system matches names without regard to case beyond ASCII too, as Windows does.
TEST_F(PathMapping, FoldsAccentedGreekAndCyrillicLettersLikeWindows) {
    dir.write("\xC3\xA4rger/x.ini", "x");  // ärger
    dir.write(
        "\xC5\x82\xC3\xB3"
        "d\xC5\xBA/x.ini",
        "x");                                                                  // łódź
    dir.write("\xCE\xB4\xCE\xAF\xCE\xBA\xCF\x84\xCF\x85\xCE\xBF/x.ini", "x");  // δίκτυο
    dir.write("\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3/x.ini", "x");                  // диаг
    const struct {
        std::string asked, found;
    } cases[] = {
        {"C:\\\xC3\x84RGER\\X.INI", "\xC3\xA4rger/x.ini"},
        {"C:\\\xC5\x81\xC3\x93"
         "D\xC5\xB9\\x.ini",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA/x.ini"},
        {"C:\\\xCE\x94\xCE\x8A\xCE\x9A\xCE\xA4\xCE\xA5\xCE\x9F\\x.ini",
         "\xCE\xB4\xCE\xAF\xCE\xBA\xCF\x84\xCF\x85\xCE\xBF/x.ini"},
        {"C:\\\xD0\x94\xD0\x98\xD0\x90\xD0\x93\\x.ini", "\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3/x.ini"},
        {"C:\\\xC3\x84rger\xC3\x9F\\x.ini", "\xC3\x84rger\xC3\x9F/x.ini"},  // no such name
    };
    for (const auto& c : cases) EXPECT_EQ(toNativePath(c.asked), under(c.found)) << c.asked;
}

// Windows drops one period at the end of a component and every period and blank at the end
// of the last one; a blank at the end of an inner component stays part of its name.
TEST_F(PathMapping, ReadsTrailingPeriodsAndBlanksAsWindowsDoes) {
    dir.write("Dot./kept.ini", "x");  // a real name with a period stays reachable as spelled
    const struct {
        std::string asked, found;
    } cases[] = {
        {"C:\\Sub.\\File.ini", "Sub/File.ini"},    {"C:\\sub.\\file.ini", "Sub/File.ini"},
        {"C:\\Sub\\File.ini. .", "Sub/File.ini"},  {"C:\\Dot.\\kept.ini", "Dot./kept.ini"},
        {"C:\\Sub..\\File.ini", "Sub../File.ini"},  // two periods: no such name
        {"C:\\Sub \\File.ini", "Sub /File.ini"},    // an inner blank: no such name
    };
    for (const auto& c : cases) EXPECT_EQ(toNativePath(c.asked), under(c.found)) << c.asked;
}

TEST(CodePageConversion, ConvertsWindows1252BothWaysAndMarksWhatCannotBeConverted) {
    CodePage cp("WINDOWS-1252");
    EXPECT_EQ(cp.name(), "WINDOWS-1252");
    EXPECT_EQ(cp.toUtf8("plain text"), "plain text");
    EXPECT_EQ(cp.toUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(cp.fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(cp.fromUtf8("a\xE6\x97\xA5\xE6\x9C\xAC"
                          "z"),
              "a??z");                             // not in the code page
    EXPECT_EQ(cp.fromUtf8("a\xFF\xC3z"), "a??z");  // broken UTF-8
    EXPECT_EQ(cp.fromUtf8("end\xC3"), "end?");     // cut inside a character
}

// Windows maps the five bytes the standard leaves undefined to the C1 controls of the same
// number, so every byte 0x80..0xFF comes back from a round trip, under any spelling of the name.
TEST(CodePageConversion, EveryByteOfWindows1252SurvivesTheRoundTrip) {
    for (const char* name : {"WINDOWS-1252", "CP1252", "windows-1252"}) {
        CodePage cp(name);
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const std::string one(1, static_cast<char>(byte));
            const std::string text = cp.toUtf8("a" + one + "b");
            EXPECT_EQ(text.find('?'), std::string::npos) << name << " " << byte;
            EXPECT_EQ(cp.fromUtf8(text), "a" + one + "b") << name << " " << byte;
        }
        for (const unsigned char gap : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
            const std::string c1 = {'\xC2', static_cast<char>(gap)};  // U+0081 ... U+009D
            EXPECT_EQ(cp.toUtf8(std::string(1, static_cast<char>(gap))), c1) << name;
            EXPECT_EQ(cp.fromUtf8(c1), std::string(1, static_cast<char>(gap))) << name;
        }
        EXPECT_EQ(cp.fromUtf8("\xC2\x80"), "?") << name;  // U+0080 is not in the code page
    }
    // Another code page keeps iconv's own table: ISO-8859-1 maps 0x81 itself.
    EXPECT_EQ(CodePage("ISO-8859-1").toUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(CodePage("ISO-8859-7").toUtf8("\xAE"), "?");  // undefined there, no gap table
}

TEST(CodePageConversion, FollowsTheSettingAndFallsBackForAnUnknownName) {
    {
        ScopedEnv setting("VER2_CODEPAGE", "ISO-8859-15");
        CodePage cp;
        EXPECT_EQ(cp.name(), "ISO-8859-15");
        EXPECT_EQ(cp.fromUtf8("\xE2\x82\xAC"), "\xA4");
    }
    CodePage bad("NO-SUCH-CODEPAGE");
    EXPECT_EQ(bad.name(), "WINDOWS-1252");
    EXPECT_EQ(bad.toUtf8("\xE9"), "\xC3\xA9");
}

class EnvironmentLookup : public ::testing::Test {
  protected:
    LinuxEnvironment env;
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
    EXPECT_EQ(env.get("VER2_TEST_BLANK= value "), std::nullopt);
}

TEST_F(EnvironmentLookup, FallsBackToAnyCaseButPrefersTheExactName) {
    ScopedEnv upper("VER2_TEST_TEMP", "upper");
    EXPECT_EQ(env.get("Ver2_Test_Temp"), "upper");
    ScopedEnv mixed("Ver2_Test_Temp", "mixed");
    EXPECT_EQ(env.get("Ver2_Test_Temp"), "mixed");
    EXPECT_EQ(env.get("VER2_TEST_TEMP"), "upper");
    const auto either = env.get("ver2_test_temp");
    ASSERT_TRUE(either.has_value());
    EXPECT_TRUE(*either == "upper" || *either == "mixed") << *either;
}

// The environment is the system's text (UTF-8): names and values pass as they are, whatever
// code page file contents are read in.
TEST_F(EnvironmentLookup, PassesNamesAndValuesUnconverted) {
    ScopedEnv setting("VER2_CODEPAGE", "ISO-8859-5");
    ScopedEnv var("VER2_T\xC3\x84ST", "/tmp/\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3/");
    EXPECT_EQ(env.get("VER2_T\xC3\x84ST"), "/tmp/\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3/");
    EXPECT_EQ(env.get("ver2_t\xC3\x84st"), "/tmp/\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3/");
    ScopedEnv temp("TEMP", "/var/\xC3\x8Dnfo/");
    ScopedEnv exact("Temp", nullptr);
    EXPECT_EQ(env.get("Temp"), "/var/\xC3\x8Dnfo/");
}

}  // namespace
}  // namespace ver2::test
