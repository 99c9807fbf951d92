#include "monitor/Config.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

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
    ASSERT_EQ(c.errors.size(), 7u);
    const char* lines[] = {":3: interval: 'fast'",
                           ":5: unknown key 'colour'",
                           ":8: fail_above: '9O'",
                           ":9: expected KEY = VALUE",
                           ":10: unknown section [nonsense]",
                           ":12: sensor section needs",
                           ":13: section header without ']'"};
    for (std::size_t i = 0; i < c.errors.size(); ++i)
        EXPECT_EQ(c.errors[i].rfind(std::string("/etc/ver2/ver2-monitor.ini") + lines[i], 0), 0u)
            << c.errors[i];
    EXPECT_EQ(c.interval, 1);  // kept
    EXPECT_EQ(c.refresh, 120);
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
    EXPECT_EQ(c.cmosLabels, (std::vector<std::string>{"vbat", "cell"}));
    EXPECT_TRUE(c.ignored("intrusion0", ""));
    EXPECT_EQ(c.nut, "rack@10.0.0.5");
    EXPECT_TRUE(std::isnan(*c.defaults[int(Item::Ups)].failBelow));
    const SensorRule* r = c.ruleFor("nct6798", "nct6798@platform/nct6775.656", "fan1", "CPU FAN");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->limits.failBelow, 400);
    EXPECT_EQ(r->label, "CPU fan");
    EXPECT_EQ(c.ruleFor("nct6798", "nct6798@platform/nct6775.999", "fan1", "CPU FAN"), nullptr);
}

TEST(Config, TheShippedDefaultFileParsesCleanlyAndMatchesTheBuiltInDefaults) {
    const Config shipped = loadConfig(VER2_SOURCE_DIR "/monitor/ver2-monitor.ini");
    ASSERT_TRUE(shipped.errors.empty()) << shipped.errors[0];
    const Config builtIn;
    EXPECT_EQ(shipped.interval, builtIn.interval);
    EXPECT_EQ(shipped.refresh, builtIn.refresh);
    EXPECT_EQ(shipped.codepage, builtIn.codepage);
    EXPECT_EQ(shipped.cmosLabels, builtIn.cmosLabels);
    EXPECT_EQ(shipped.diskChips, builtIn.diskChips);
    for (int i = 0; i < kItemCount; ++i)
        for (auto f : {&Limits::warnBelow, &Limits::failBelow, &Limits::warnAbove,
                       &Limits::failAbove, &Limits::hysteresis})
            EXPECT_EQ(shipped.defaults[i].*f, builtIn.defaults[i].*f) << kItemKeys[i];
}

TEST(Config, AnUnreadableFileIsOneMessageAndAllDefaults) {
    const Config c = loadConfig("/nonexistent/ver2-monitor.ini");
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0].rfind("/nonexistent/ver2-monitor.ini: cannot be read", 0), 0u);
    EXPECT_EQ(c.interval, 1);
}

}  // namespace
}  // namespace ver2::monitor
