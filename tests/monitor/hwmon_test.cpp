#include <gtest/gtest.h>

#include "tests/monitor/FakeSysfs.h"

namespace ver2::monitor::test {
namespace {

std::optional<int> status(const ValuesContent& c, Item i) {
    return c.status[int(i)];
}

// One chip, one pass: the item it feeds, the status expected and the single message (or none).
struct ChipCase {
    const char* name;
    const char* chip;
    Files files;
    Item item;
    std::optional<int> expected;  // nothing: the item must be left out of the file
    const char* message;          // empty: no message
};

const ChipCase kChipCases[] = {
    {"FanBelowItsMinimumIsAFailure",
     "nct6798",
     {{"fan2_input", "310"}, {"fan2_min", "600"}},
     Item::Fans,
     kFailure,
     "Fan 2: 310 rpm, minimum 600 rpm"},
    {"FanAboveItsMinimumIsOk",
     "nct6798",
     {{"fan1_input", "1400"}, {"fan1_min", "600"}},
     Item::Fans,
     kOk,
     ""},
    {"FanFaultFileIsAFailure",
     "nct6798",
     {{"fan1_input", "0"}, {"fan1_fault", "1"}},
     Item::Fans,
     kFailure,
     "Fan 1: sensor fault, 0 rpm"},
    {"FanMinimumNotBelowMaximumIsIgnored",
     "it8728",
     {{"fan1_input", "900"}, {"fan1_min", "2000"}, {"fan1_max", "1000"}, {"fan1_alarm", "1"}},
     Item::Fans,
     kOk,
     ""},
    {"UnconnectedFanHeaderWithoutMinimumIsNoSource",
     "nct6798",
     {{"fan3_input", "0"}, {"fan3_min", "0"}},
     Item::Fans,
     std::nullopt,
     ""},
    {"UnreadableFanInputIsLeftOutNotTakenAsZero",
     "nct6798",
     {{"fan1_input", ""}, {"fan1_min", "600"}},
     Item::Fans,
     std::nullopt,
     ""},
    {"TemperatureAboveMaxIsAWarning",
     "coretemp",
     {{"temp1_input", "85000"},
      {"temp1_max", "80000"},
      {"temp1_crit", "100000"},
      {"temp1_label", "CPU"}},
     Item::Temperature,
     kWarning,
     "CPU temperature: 85 \u00b0C, maximum 80 \u00b0C"},
    {"TemperatureAboveCritIsAFailure",
     "coretemp",
     {{"temp1_input", "101000"}, {"temp1_max", "80000"}, {"temp1_crit", "100000"}},
     Item::Temperature,
     kFailure,
     "Sensor 1 temperature: 101 \u00b0C, critical 100 \u00b0C"},
    {"TemperatureWithoutChipLimitsUsesTheDefaults",
     "acpitz",
     {{"temp1_input", "82000"}},
     Item::Temperature,
     kWarning,
     "Sensor 1 temperature: 82 \u00b0C, maximum 80 \u00b0C"},
    {"ZeroTemperatureLimitsAreIgnored",
     "acpitz",
     {{"temp1_input", "60000"}, {"temp1_max", "0"}, {"temp1_crit", "0"}},
     Item::Temperature,
     kOk,
     ""},
    {"DriveTemperatureBelongsToTheHardDisk",
     "drivetemp",
     {{"temp1_input", "58000"}},
     Item::HardDisk,
     kWarning,
     "Disk 1 temperature: 58 \u00b0C, maximum 55 \u00b0C"},
    {"VoltageOutsideItsLimitsIsAFailure",
     "nct6798",
     {{"in1_input", "10900"}, {"in1_min", "11400"}, {"in1_max", "12600"}, {"in1_label", "+12V"}},
     Item::Voltage,
     kFailure,
     "Voltage +12V: 10.90 V, minimum 11.40 V"},
    {"VoltageWithBothLimitsZeroIgnoresLimitsAndAlarm",
     "nct6798",
     {{"in0_input", "1200"}, {"in0_min", "0"}, {"in0_max", "0"}, {"in0_alarm", "1"}},
     Item::Voltage,
     kOk,
     ""},
    {"VoltageAlarmWithRealLimitsIsAFailure",
     "nct6798",
     {{"in0_input", "1200"}, {"in0_min", "1000"}, {"in0_max", "1500"}, {"in0_alarm", "1"}},
     Item::Voltage,
     kFailure,
     "Voltage 0: chip alarm, 1.20 V"},
    {"VbatLabelGoesToTheCmosBattery",
     "nct6798",
     {{"in7_input", "2700"}, {"in7_label", "VBAT"}},
     Item::CmosBattery,
     kWarning,
     "CMOS battery: 2.70 V, minimum 2.80 V"},
    {"BatteryVoltageNotAlsoCountedAsAVoltage",
     "nct6798",
     {{"in7_input", "3000"}, {"in7_label", "vbat"}},
     Item::Voltage,
     std::nullopt,
     ""},
};

class OneChip : public ::testing::TestWithParam<ChipCase> {};

TEST_P(OneChip, GivesTheExpectedStatusAndMessage) {
    const ChipCase& c = GetParam();
    FakeSysfs fs;
    fs.chip(0, c.chip, "platform/" + std::string(c.chip) + ".656", c.files);
    const ValuesContent v = Pass(fs)();
    EXPECT_EQ(status(v, c.item), c.expected);
    if (*c.message) {
        ASSERT_EQ(v.messages.size(), 1u);
        EXPECT_EQ(v.messages[0].text, c.message);
        EXPECT_EQ(v.messages[0].symbol, c.item == Item::CmosBattery ? kSymMaintenance
                                        : *c.expected == kFailure   ? kSymError
                                                                    : kSymWarning);
    } else {
        EXPECT_TRUE(v.messages.empty()) << v.messages[0].text;
    }
}

INSTANTIATE_TEST_SUITE_P(Hwmon, OneChip, ::testing::ValuesIn(kChipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Hwmon, ItemsWithoutAnySourceAreLeftOut) {
    FakeSysfs fs;
    fs.chip(0, "coretemp", "platform/coretemp.0", {{"temp1_input", "45000"}});
    const ValuesContent v = Pass(fs)();
    EXPECT_EQ(status(v, Item::Temperature), kOk);
    for (Item i : {Item::Fans, Item::Voltage, Item::CmosBattery, Item::HardDisk, Item::Ups})
        EXPECT_FALSE(status(v, i)) << kItemKeys[int(i)];
    EXPECT_FALSE(v.charge);
}

TEST(Hwmon, SeveralBadSensorsGiveOneMessageForTheWorstAndCountTheRest) {
    FakeSysfs fs;
    fs.chip(0, "nct6798", "platform/nct6775.656",
            {{"fan1_input", "500"},
             {"fan1_min", "600"},
             {"fan2_input", "0"},
             {"fan2_fault", "1"},
             {"fan3_input", "550"},
             {"fan3_min", "600"}});
    const ValuesContent v = Pass(fs)();
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_EQ(v.messages[0].text, "Fan 1: 500 rpm, minimum 600 rpm (and 2 more)");
}

TEST(Hwmon, ValuesHoveringAtAThresholdDoNotFlap) {
    FakeSysfs fs;
    const auto chip =
        fs.chip(0, "nct6798", "platform/nct6775.656",
                {{"fan1_min", "600"}, {"temp1_max", "80000"}, {"temp1_crit", "100000"}});
    Pass pass(fs);
    // Default hysteresis: 50 rpm for fans, 3 °C for temperatures.
    const struct {
        const char *fan, *temp;
        int fanStatus, tempStatus;
    } steps[] = {
        {"590", "81000", kFailure, kWarning},  // crossed
        {"620", "79000", kFailure, kWarning},  // back over the limit but inside the band: held
        {"649", "77100", kFailure, kWarning},
        {"650", "77000", kOk, kOk},  // back by the full band: released
        {"620", "79000", kOk, kOk},  // inside the band again, from the good side
        {"599", "80001", kFailure, kWarning},
    };
    for (const auto& s : steps) {
        FakeSysfs::set(chip / "fan1_input", s.fan);
        FakeSysfs::set(chip / "temp1_input", s.temp);
        const ValuesContent v = pass();
        EXPECT_EQ(status(v, Item::Fans), s.fanStatus) << s.fan;
        EXPECT_EQ(status(v, Item::Temperature), s.tempStatus) << s.temp;
    }
}

TEST(Hwmon, SensorThresholdsOverrideTheChipsByNameOrDevicePath) {
    FakeSysfs fs;
    fs.chip(3, "nct6798", "platform/nct6775.656",
            {{"temp1_input", "70000"},
             {"temp1_max", "60000"},
             {"temp1_alarm", "1"},
             {"temp2_input", "70000"},
             {"temp2_max", "60000"},
             {"temp2_label", "SYSTIN"},
             {"fan1_input", "400"},
             {"fan1_min", "300"}});
    const Config config = parseConfig(
        "[sensor nct6798@platform/nct6775.656/temp1]\nwarn_above = 90\n"
        "[sensor NCT6798/systin]\nwarn_above = 65\nlabel = Cabinet air\n"
        "[sensor */fan1]\nfail_below = 500\n",
        "test.ini");
    ASSERT_TRUE(config.errors.empty()) << config.errors[0];
    const ValuesContent v = Pass(fs, config)();
    EXPECT_EQ(status(v, Item::Fans), kFailure);
    EXPECT_EQ(status(v, Item::Temperature), kWarning);
    ASSERT_EQ(v.messages.size(), 2u);
    // temp1: 70 °C under its own 90 °C, and the chip's alarm (for its 60 °C) no longer counts.
    // The error comes last, so the panel lists it first.
    EXPECT_EQ(v.messages[0].text, "Cabinet air: 70 \u00b0C, maximum 65 \u00b0C");
    EXPECT_EQ(v.messages[1].text, "Fan 1: 400 rpm, minimum 500 rpm");
}

TEST(Hwmon, OffInASensorSectionSilencesTheChipsLimitAndIgnoreDropsTheSensor) {
    FakeSysfs fs;
    fs.chip(
        0, "nct6798", "platform/nct6775.656",
        {{"fan1_input", "200"}, {"fan1_min", "600"}, {"fan2_input", "200"}, {"fan2_min", "600"}});
    const Config config = parseConfig(
        "[sensor nct6798/fan1]\nfail_below = off\n[sensor nct6798/fan2]\nignore = yes\n", "t.ini");
    const ValuesContent v = Pass(fs, config)();
    EXPECT_EQ(status(v, Item::Fans), kOk);
    EXPECT_TRUE(v.messages.empty());
}

TEST(Hwmon, FilesInTheDeviceDirectoryOfOldDriversAreRead) {
    FakeSysfs fs;
    const auto hwmon = fs.chip(0, "w83627hf", "platform/w83627hf.656", {});
    std::filesystem::remove(hwmon / "name");  // only the device directory has the files
    for (const auto& [file, value] :
         Files{{"name", "w83627hf"}, {"fan1_input", "0"}, {"fan1_min", "1000"}})
        FakeSysfs::set(hwmon / "device" / file, value);
    const ValuesContent v = Pass(fs)();
    EXPECT_EQ(status(v, Item::Fans), kFailure);
    EXPECT_EQ(v.messages.at(0).text, "Fan 1: 0 rpm, minimum 1000 rpm");
}

TEST(Hwmon, ChipThatVanishesLeavesAnInformationNoticeUntilItReturns) {
    FakeSysfs fs;
    fs.chip(0, "nct6798", "platform/nct6775.656", {{"fan1_input", "1200"}});
    Pass pass(fs);
    EXPECT_EQ(status(pass(), Item::Fans), kOk);
    std::filesystem::rename(fs.path() / "class/hwmon/hwmon0", fs.path() / "hwmon0.away");
    ValuesContent v = pass();
    EXPECT_FALSE(status(v, Item::Fans));
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_EQ(v.messages[0].symbol, kSymInfo);
    EXPECT_EQ(v.messages[0].text, "Sensor chip nct6798 (platform/nct6775.656) is no longer found");
    std::filesystem::rename(fs.path() / "hwmon0.away", fs.path() / "class/hwmon/hwmon0");
    v = pass();
    EXPECT_EQ(status(v, Item::Fans), kOk);
    EXPECT_TRUE(v.messages.empty());
}

TEST(PowerSupply, UpsOnBatteryIsAWarningWithItsCharge) {
    FakeSysfs fs;
    fs.powerSupply("ups0", {{"type", "UPS"}, {"status", "Discharging"}, {"capacity", "64"}});
    fs.powerSupply("AC", {{"type", "Mains"}, {"online", "0"}});
    const ValuesContent v = Pass(fs)();
    EXPECT_EQ(status(v, Item::Ups), kWarning);
    EXPECT_EQ(v.charge, 64);
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_EQ(v.messages[0].text, "UPS: on battery, 64 %");
}

TEST(PowerSupply, LowChargeIsAFailureAndAFullBatteryOnMainsIsOk) {
    FakeSysfs low, full;
    low.powerSupply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "12"}});
    full.powerSupply(
        "BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}, {"present", "1"}});
    const ValuesContent l = Pass(low)(), f = Pass(full)();
    EXPECT_EQ(status(l, Item::Ups), kFailure);
    EXPECT_EQ(l.messages.at(0).text, "Battery BAT0: on battery, 12 %, minimum 20 %");
    EXPECT_EQ(status(f, Item::Ups), kOk);
    EXPECT_EQ(f.charge, 100);
}

TEST(PowerSupply, AbsentBatteryIsNoSource) {
    FakeSysfs fs;
    fs.powerSupply("BAT1", {{"type", "Battery"}, {"present", "0"}, {"status", "Unknown"}});
    EXPECT_FALSE(status(Pass(fs)(), Item::Ups));
}

TEST(PowerSupply, APeripheralsBatteryIsNotTheUps) {
    FakeSysfs fs;  // a wireless mouse, running low
    fs.powerSupply(
        "hidpp_battery_0",
        {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "5"}});
    EXPECT_FALSE(status(Pass(fs)(), Item::Ups));
    fs.powerSupply("ups0", {{"type", "UPS"}, {"scope", "System"}, {"capacity", "90"}});
    const ValuesContent c = Pass(fs)();
    EXPECT_EQ(status(c, Item::Ups), kOk);
    EXPECT_EQ(c.charge, 90);
}

}  // namespace
}  // namespace ver2::monitor::test
