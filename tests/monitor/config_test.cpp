// SPDX-License-Identifier: Apache-2.0
#include "monitor/Config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

// Checks how configuration text becomes a Config: which values are taken, which stay at their
// defaults, and which message each bad line leaves in errors. Most cases hand literal text to
// parseConfig, whose second argument is the file name put before the line number; the others give
// loadConfig real paths. Since messages carry line numbers, adding or removing a line in a test
// text shifts the expected ones. Messages are mostly compared by their beginning, so their endings
// may change freely.
TEST(Config, EachBadLineIsOneMessageWithFileAndLineAndKeepsThatDefault) {
    const Config c = parseConfig(
        "; comment\n"
        "[general]\n"
        "interval = fast\n"          // 3: not a number
        "refresh = 120 ; seconds\n"  // trailing comment allowed
        "colour = red\n"             // 5: unknown key
        "[temperature]\n"
        "warn_above = 70\n"
        "fail_above = 9O\n"  // 8: letter O
        "just words\n"       // 9: no '='
        "[nonsense]\n"       // 10: unknown section, its lines skipped silently
        "x = 1\n"
        "[sensor fan2]\n"  // 12: no chip
        "[fans\n",         // 13: no ']'
        "/etc/ver2/ver2-monitor.ini");
    // Fatal on purpose, since the loop below indexes lines[] by the number of errors and that
    // array has seven entries.
    ASSERT_EQ(c.errors.size(), 7u);
    const char* lines[] = {":3: interval: 'fast'",
                           ":5: unknown key 'colour'",
                           ":8: fail_above: '9O'",
                           ":9: expected KEY = VALUE",
                           ":10: unknown section [nonsense]",
                           ":12: sensor section needs",
                           ":13: section header without ']'"};
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    for (std::size_t i = 0; i < c.errors.size(); ++i)
        EXPECT_EQ(c.errors[i].rfind(std::string("/etc/ver2/ver2-monitor.ini") + lines[i], 0), 0u)
            << c.errors[i];
    EXPECT_EQ(c.interval, 1);  // kept
    EXPECT_EQ(c.refresh, 120);
    // A bad entry does not spoil its section: warn_above is taken although fail_above on the next
    // line is refused.
    EXPECT_EQ(c.defaults[int(Item::Temperature)].warnAbove, 70);
    EXPECT_EQ(c.defaults[int(Item::Temperature)].failAbove, 95);  // kept
}

TEST(Config, SensorSectionsListsAndRangesAreRead) {
    const Config c = parseConfig(
        "[labels]\ncmos_battery = VBAT, Cell\nignore = intrusion0\n"
        "[ups]\nnut = rack@10.0.0.5\nfail_below = off\n"
        "[sensor nct6798@platform/nct6775.656/CPU Fan]\nfail_below = 400\nlabel = CPU fan\n"
        "[general]\ninterval = 0\n",
        "t.ini");
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_NE(c.errors[0].find("t.ini:11: interval: '0' is not a whole number from 1"),
              std::string::npos);
    // The list is split at commas, trimmed and turned to lower case.
    EXPECT_EQ(c.cmosLabels, (std::vector<std::string>{"vbat", "cell"}));
    EXPECT_TRUE(c.ignored("intrusion0", ""));
    EXPECT_EQ(c.nut, "rack@10.0.0.5");
    // "off" is stored as NaN in an optional that is set, which keeps it apart from an entry that
    // was not given at all.
    EXPECT_TRUE(std::isnan(*c.defaults[int(Item::Ups)].failBelow));
    // The section says "CPU Fan" while the sensor is fan1 with the label "CPU FAN": a rule can
    // match by label, ignoring case.
    const SensorRule* r = c.ruleFor("nct6798", "nct6798@platform/nct6775.656", "fan1", "CPU FAN");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->limits.failBelow, 400);
    EXPECT_EQ(r->label, "CPU fan");
    // Same chip name and label but another device, so a section that names a device must not
    // apply.
    EXPECT_EQ(c.ruleFor("nct6798", "nct6798@platform/nct6775.999", "fan1", "CPU FAN"), nullptr);
}

// Lines that were silently dropped or misread before: each is now one FILE:LINE message (or
// accepted), and the entry keeps its default.
const struct {
    const char* name;
    // A std::string rather than a pointer, because some texts need an explicit length or are built
    // at run time.
    std::string text;
    const char* error;  // start of the only message after "t.ini", or "" for none
    // Checks the resulting values, separately from the message.
    std::function<void(const Config&)> check;
} kQuietCases[] = {
    {"entryBeforeTheFirstSection", "interval = 9\n[general]\n",
     ":1: entry before the first section; ignored",
     [](const Config& c) { EXPECT_EQ(c.interval, Config{}.interval); }},
    {"binaryGarbage",
     std::string("[general]\ninterval = 7\n\x7f"
                 "ELF\x01\x00\xff\n",
                 27),
     ":3: not a line of UTF-8 text", [](const Config& c) { EXPECT_EQ(c.interval, 7); }},
    {"byteOrderMarkIsAccepted", "\xEF\xBB\xBF[general]\ninterval = 7\n", "",
     [](const Config& c) { EXPECT_EQ(c.interval, 7); }},
    {"secondSectionOfTheSameName", "[general]\ninterval = 7\n[General]\nrefresh = 60\n",
     ":3: [general] again (first at line 1); its entries are added to the first",
     [](const Config& c) {
         // Both values hold, so the second section adds to the first rather than replacing it,
         // although its name differs in case.
         EXPECT_EQ(c.interval, 7);
         EXPECT_EQ(c.refresh, 60);
     }},
    {"keySetTwice", "[general]\ninterval = 7\ninterval = 8\n",
     ":3: interval was already set at line 2; this later value is used",
     [](const Config& c) { EXPECT_EQ(c.interval, 8); }},
    {"emptyValueMeansTheDefaultNotOff", "[temperature]\nwarn_above =\n", ":2: warn_above: no value",
     [](const Config& c) { EXPECT_EQ(c.defaults[int(Item::Temperature)].warnAbove, 80); }},
    {"emptySensorValueLeavesTheChipLimit", "[sensor */temp1]\nfail_above = ;\n",
     ":2: fail_above: no value",
     [](const Config& c) { EXPECT_FALSE(c.ruleFor("x", "x", "temp1", "")->limits.failAbove); }},
    {"badCodePage", "[general]\ncodepage = KLINGON-8\n",
     ":2: codepage: unknown code page 'KLINGON-8'",
     [](const Config& c) { EXPECT_EQ(c.codepage, "WINDOWS-1252"); }},
    {"upsNameWithAPortOutOfRange", "[ups]\nnut = rack@10.0.0.5:65536\n",
     ":2: nut: 'rack@10.0.0.5:65536' is no UPS name (ups@host[:port], a port of 1 to 65535)",
     [](const Config& c) { EXPECT_EQ(c.nut, ""); }},
    {"hashInALabelAndSemicolonComment",
     "# a comment\n[sensor */temp1]\nlabel = CPU #1 (rear) ; the one at the back\n", "",
     [](const Config& c) { EXPECT_EQ(c.ruleFor("x", "x", "temp1", "")->label, "CPU #1 (rear)"); }},
    {"wildcardBeforeTheChipsOwnSection",
     "[sensor */fan2]\nfail_below = 100\n[sensor nct6798/fan2]\nfail_below = 400\n",
     ":3: [sensor nct6798/fan2] and [sensor */fan2] (line 1) both match fan2 of nct6798; "
     "there [sensor nct6798/fan2] wins",
     [](const Config& c) {
         // The section naming the chip wins for nct6798 even though the wildcard comes first;
         // another chip still gets the wildcard's 100.
         EXPECT_EQ(c.ruleFor("nct6798", "nct6798@p/1", "fan2", "")->limits.failBelow, 400);
         EXPECT_EQ(c.ruleFor("it8728", "it8728@p/2", "fan2", "")->limits.failBelow, 100);
     }},
    {"wildcardAfterTheChipsOwnSection",
     "[sensor nct6798/fan2]\nfail_below = 400\n[sensor */FAN2]\nfail_below = 100\n",
     ":3: [sensor */fan2] and [sensor nct6798/fan2] (line 1) both match",
     [](const Config& c) {
         // The same outcome with the sections swapped: the more specific one wins, not the later
         // one.
         EXPECT_EQ(c.ruleFor("nct6798", "nct6798@p/1", "fan2", "")->limits.failBelow, 400);
     }},
    {"hugeBadValueIsEchoedCut", "[general]\ninterval = " + std::string(1 << 20, '7') + "x\n",
     ":2: interval: '777",
     [](const Config& c) {
         // The refused value is over 1 MiB long, so the message may quote just its beginning.
         EXPECT_LT(c.errors[0].size(), 200u);
         // 1 << 20 is 1048576 sevens, and the final x makes 1048577 bytes.
         EXPECT_NE(c.errors[0].find("... (1048577 bytes)"), std::string::npos) << c.errors[0];
     }},
};

TEST(Config, LinesThatWereDroppedSilentlyAreReportedWithFileAndLine) {
    for (const auto& t : kQuietCases) {
        const Config c = parseConfig(t.text, "t.ini");
        // Tests the first character: an empty string means that no message is expected.
        if (*t.error) {
            ASSERT_EQ(c.errors.size(), 1u) << t.name;
            EXPECT_EQ(c.errors[0].rfind(std::string("t.ini") + t.error, 0), 0u)
                << t.name << ": " << c.errors[0];
        } else {
            // errors[0] is evaluated only if the expectation fails, that is, when there is such an
            // element.
            EXPECT_TRUE(c.errors.empty()) << t.name << ": " << c.errors[0];
        }
        t.check(c);
    }
}

TEST(Config, ABinaryFileGivesABoundedNumberOfMessages) {
    std::string junk;
    // The explicit length of 4 keeps the zero byte and the newline after it; read as a C string,
    // the literal would end before them. Each round therefore adds one bad line.
    for (int i = 0; i < 5000; ++i) junk += std::string("\x01\xfe\x00\n", 4);
    const Config c = parseConfig(junk, "t.ini");
    // 50 messages are listed and one sums up the rest: 5000 - 50 = 4950.
    ASSERT_EQ(c.errors.size(), 51u);
    EXPECT_EQ(c.errors.back(), "t.ini: 4950 more bad lines not listed");
}

// Ties the shipped file to the defaults in the code: changing a value compared here in one place
// means changing it in the other.
TEST(Config, TheShippedDefaultFileParsesCleanlyAndMatchesTheBuiltInDefaults) {
    const Config shipped = loadConfig(VER2_SOURCE_DIR "/monitor/ver2-monitor.ini");
    ASSERT_TRUE(shipped.errors.empty()) << shipped.errors[0];
    const Config builtIn;
    EXPECT_EQ(shipped.interval, builtIn.interval);
    EXPECT_EQ(shipped.refresh, builtIn.refresh);
    EXPECT_EQ(shipped.codepage, builtIn.codepage);
    EXPECT_EQ(shipped.cmosLabels, builtIn.cmosLabels);
    EXPECT_EQ(shipped.diskChips, builtIn.diskChips);
    // Compares each limit of each item through pointers to members. An unset limit equals an unset
    // one, but NaN does not equal itself, so this passes only while no default is "off".
    for (int i = 0; i < kItemCount; ++i)
        for (auto f : {&Limits::warnBelow, &Limits::failBelow, &Limits::warnAbove,
                       &Limits::failAbove, &Limits::hysteresis})
            EXPECT_EQ(shipped.defaults[i].*f, builtIn.defaults[i].*f) << kItemKeys[i];
}

TEST(Config, AnUnreadableFileIsOneMessageAndAllDefaults) {
    const Config c = loadConfig("/nonexistent/ver2-monitor.ini");
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0].rfind("/nonexistent/ver2-monitor.ini: cannot be read", 0), 0u);
    // One value stands for the defaults here.
    EXPECT_EQ(c.interval, 1);
}

TEST(Config, AnIntervalLongerThanTheRewriteIsRefusedWithFileAndLine) {
    // An interval equal to refresh is allowed. In the second case refresh is not given, so its
    // default of 300 is the bound. The last one breaks the fixed range of 1 to 1200 and must give
    // that single message, not a second one about refresh.
    const struct {
        const char* text;
        int interval;
        const char* error;  // empty: none
    } cases[] = {
        {"[general]\ninterval = 300\nrefresh = 300\n", 300, ""},
        {"[general]\ninterval = 900\n", 1,
         "t.ini:2: interval: 900 s is longer than refresh (300 s)"},
        {"[general]\nrefresh = 60\ninterval = 61\n", 1,
         "t.ini:3: interval: 61 s is longer than refresh (60 s)"},
        {"[general]\ninterval = 1500\nrefresh = 1200\n", 1,
         "t.ini:2: interval: '1500' is not a whole number from 1 to 1200"},
    };
    for (const auto& c : cases) {
        const Config config = parseConfig(c.text, "t.ini");
        // A refused interval falls back to 1, not to the largest value allowed.
        EXPECT_EQ(config.interval, c.interval) << c.text;
        if (!*c.error) {
            EXPECT_TRUE(config.errors.empty()) << config.errors[0];
            continue;
        }
        ASSERT_EQ(config.errors.size(), 1u) << c.text;
        EXPECT_EQ(config.errors[0].rfind(c.error, 0), 0u) << config.errors[0];
    }
}

// What a start and a reload read: a FIFO, a device or an oversized file is one error at once,
// without waiting for a writer or reading without end.
TEST(Config, AFifoADeviceAndAnOversizedFileAreRefusedAtOnce) {
    ver2::test::TempDir dir;
    const auto fifo = dir.path() / "fifo.ini";
    // Opening a FIFO for reading normally blocks until a writer opens it, and there is none here,
    // so a loader that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // One byte over the limit: 1048576 + 1 = 1048577, the size quoted in the message below.
    const auto big = dir.write("big.ini", std::string(kMaxConfigBytes + 1, ';'));
    // Stays 16 bytes below the limit: 40 are left free and the text after the semicolons takes 24.
    // The long first line is a comment and the setting comes last, so reading 30 shows that the
    // file was read to its end.
    const auto fits = dir.write(
        "fits.ini", std::string(kMaxConfigBytes - 40, ';') + "\n[general]\nrefresh = 30\n");
    const struct {
        std::string path, error;
    } cases[] = {
        {fifo.string(), "cannot be read (not a regular file)"},
        {"/dev/zero", "cannot be read (not a regular file)"},
        {big.string(), "cannot be read (1048577 bytes, more than the 1024 KiB"},
    };
    for (const auto& c : cases) {
        const Config config = loadConfig(c.path);
        ASSERT_EQ(config.errors.size(), 1u) << c.path;
        // The path is part of the expected beginning, so the message must name the file that was
        // refused.
        EXPECT_EQ(config.errors[0].rfind(c.path + ": " + c.error, 0), 0u) << config.errors[0];
    }
    const Config config = loadConfig(fits.string());
    EXPECT_TRUE(config.errors.empty()) << config.errors[0];
    EXPECT_EQ(config.refresh, 30);
}

}  // namespace
}  // namespace ver2::monitor
