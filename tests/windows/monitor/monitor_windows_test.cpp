// SPDX-License-Identifier: Apache-2.0
// The Windows parts of the monitor under Wine.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "monitor/Evaluator.h"
#include "monitor/ValuesWriter.h"
#include "monitor/windows/EventLog.h"
#include "monitor/windows/PowerStatus.h"
#include "monitor/windows/ThermalZones.h"
#include "platform/windows/Win32.h"

namespace ver2::monitor {
namespace {

namespace fs = std::filesystem;

TEST(WindowsSources, ThePowerStatusIsAUpsOnlyWithABatteryAndOffLineIsOnBattery) {
    const Config config;
    EXPECT_FALSE(powerReading({1, 128, 255}, config));    // no system battery: no source
    EXPECT_FALSE(powerReading({255, 255, 255}, config));  // unknown status: no source
    const auto online = powerReading({1, 8, 97}, config);
    ASSERT_TRUE(online);
    EXPECT_EQ(online->value, 97);
    EXPECT_TRUE(online->charge);
    EXPECT_EQ(online->flagLevel, kOk);
    const auto battery = powerReading({0, 2, 15}, config);
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->flagLevel, kWarning);
    EXPECT_EQ(battery->flagText, "on battery");
    const auto unknown = powerReading({0, 1, 255}, config);  // a charge never given as 0
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->value);
    EXPECT_TRUE(unknown->unreadable);

    // Through the evaluator: the UPS item and its charge, with the charge limits.
    Evaluator evaluator;
    const ValuesContent c = evaluator.evaluate({{*battery}, {}});
    EXPECT_EQ(c.status[int(Item::Ups)], kFailure);  // 15 % is below the 20 % failure limit
    EXPECT_EQ(c.charge, 15);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_NE(c.messages[0].text.find("on battery"), std::string::npos) << c.messages[0].text;
}

TEST(WindowsSources, AThermalZoneIsReadInKelvinWithItsCriticalTripPoint) {
    Config config = parseConfig("[sensor acpi_thermal/TZ01]\nlabel = Cabinet\n", "t.ini");
    ASSERT_TRUE(config.errors.empty()) << config.errors[0];
    const Reading r = thermalReading("ACPI\\ThermalZone\\TZ00_0", 3282, 3732, config);
    EXPECT_EQ(r.id, "acpi_thermal/TZ00");
    EXPECT_EQ(r.name, "Thermal zone TZ00");
    ASSERT_TRUE(r.value);
    EXPECT_NEAR(*r.value, 55.1, 1e-9);
    EXPECT_NEAR(r.limits.failAbove.value_or(0), 100.1, 1e-9);
    EXPECT_EQ(thermalReading("ACPI\\ThermalZone\\TZ01_0", 3000, 0, config).name, "Cabinet");
    // No trip point: the temperature section's defaults; no temperature: unreadable, not 0.
    const Reading bare = thermalReading("TZ02", 0, 0, config);
    EXPECT_TRUE(bare.unreadable);
    EXPECT_EQ(bare.limits.failAbove, 95);
}

TEST(WindowsEventLog, AnEntryPerChangeOfAMessageNotPerPassOrMovingReading) {
    const Message fan{kSymError, "Fan 2: 0 rpm, minimum 600 rpm", 5};
    const Message ups80{kSymWarning, "UPS: on battery, 80 %", 3};
    const Message ups75{kSymWarning, "UPS: on battery, 75 %", 3};
    const Message ups15{kSymError, "UPS: battery low, on battery, 15 %, minimum 20 %", 3};
    struct Case {
        std::vector<Message> before, after;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {{}, {fan}, {"Fan 2: 0 rpm, minimum 600 rpm"}},
        {{fan}, {fan}, {}},
        {{ups80}, {ups75}, {}},
        {{ups75}, {ups15}, {ups15.text}},
        {{fan, ups80}, {ups80}, {"Fan 2: no longer reported"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const Event& e : messageChanges(c.before, c.after)) texts.push_back(e.text);
        EXPECT_EQ(texts, c.entries);
    }
    EXPECT_EQ(messageChanges({}, {ups15})[0].kind, EventKind::Error);
    EXPECT_EQ(lineKind("reload: C:\\x.ini has errors; the configuration in use is kept"),
              EventKind::Warning);
    EXPECT_EQ(lineKind("configuration reloaded from C:\\x.ini"), EventKind::Information);
}

TEST(WindowsOutputDir, ReplacesWholeLocksOutASecondServiceAndSeesAnEdit) {
    const fs::path dir = fs::temp_directory_path() / "ver2-monitor-test";
    fs::remove_all(dir);
    OutputDir first;
    ASSERT_EQ(first.open(dir, false), "");
    ASSERT_EQ(first.write(kValuesFileName, "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=0\n"), "");
    const auto stamp = first.stamp(kValuesFileName);
    ASSERT_TRUE(stamp);
    {
        OutputDir second;
        EXPECT_EQ(second.open(dir, false),
                  "another ver2-monitor is already writing into " + dir.string());
    }
    // A reader that holds the old file (the panel reads it in a few milliseconds) is waited
    // for; it reads the whole old content, the name then gives the whole new one.
    HANDLE reader = CreateFileW((dir / kValuesFileName).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread panel([reader] {
        Sleep(150);
        CloseHandle(reader);
    });
    char buf[64] = {};
    DWORD n = 0;
    ReadFile(reader, buf, sizeof buf - 1, &n, nullptr);
    EXPECT_STREQ(buf, "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=0\n");
    EXPECT_EQ(first.write(kValuesFileName, "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=1\n"), "");
    panel.join();
    std::ifstream in(dir / kValuesFileName, std::ios::binary);
    std::stringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=1\n");  // LF kept, no CR added
    in.close();
    const auto replaced = first.stamp(kValuesFileName);
    EXPECT_NE(replaced, stamp);
    // The panel clears the archive attribute of the file it read: no change of the file.
    ASSERT_TRUE(SetFileAttributesW((dir / kValuesFileName).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(first.stamp(kValuesFileName), replaced);
    Sleep(20);
    std::ofstream(dir / kValuesFileName, std::ios::app) << "MESSAGE_1=1edited\n";
    EXPECT_NE(first.stamp(kValuesFileName), replaced);
    EXPECT_FALSE(first.removed());
    // Leftovers of a killed run go; the stale demonstration sets the time back.
    std::ofstream(dir / ".MBDiagValues.ini.123") << "x";
    first.removeLeftovers(kValuesFileName);
    EXPECT_FALSE(fs::exists(dir / ".MBDiagValues.ini.123"));
    const std::time_t back = std::time(nullptr) - 25 * 60;
    ASSERT_TRUE(first.setModified(kValuesFileName, back));
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(dir / kValuesFileName);
    EXPECT_GT(age, std::chrono::minutes(24));
    EXPECT_EQ(OutputDir().open(dir / "missing" / "deeper", false),
              "cannot create " + (dir / "missing" / "deeper").string() +
                  ": its parent directory does not exist");
}

TEST(WindowsCompat, FnmatchMatchesTheChipPatternsOfTheConfiguration) {
    struct Case {
        const char *pattern, *name;
        bool match;
    };
    for (const Case& c : std::vector<Case>{{"nct6798-*", "nct6798-isa-0290", true},
                                           {"*-isa-*", "nct6798-isa-0290", true},
                                           {"*-isa-*", "coretemp-pci-0000", false},
                                           {"*", "anything", true},
                                           {"it87?8-*", "it8728-isa-0a30", true},
                                           {"it8[67]*", "it8728-isa", true},
                                           {"it8[!7]*", "it8728-isa", false},
                                           {"a\\*", "a*", true},
                                           {"a\\*", "ab", false},
                                           {"acpitz", "acpitz-acpi-0", false}})
        EXPECT_EQ(fnmatch(c.pattern, c.name, 0) == 0, c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace ver2::monitor
