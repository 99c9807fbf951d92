// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

#include "monitor/Service.h"
#include "monitor/sources/ChildProcesses.h"
#include "monitor/sources/Smart.h"
#include "tests/monitor/FakeChips.h"
#include "tests/monitor/FakeSysfs.h"

namespace ver2::monitor::test {
namespace {

// One chip, one pass: the item it feeds, the status expected and the single message (or none).
struct ChipCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    const char* chip;
    // File names and contents as a driver would give them: fans in rpm, temperatures in
    // thousandths of a degree, voltages in millivolts.
    Files files;
    Item item;
    std::optional<int> expected;  // nothing: the item must be left out of the file
    const char* message;          // empty: no message
    // Text of the libsensors configuration for this case. Rows that leave it out run with no
    // label, compute or ignore line.
    const char* sensorsConf = "";
};

// Each row starts with a new chip and a first pass, so no state from an earlier row can hold a
// limit. Compute lines act on the scaled figure: 1010 mV with @*11 is 1.010 * 11 = 11.11 V, and
// its minimum 1036 mV becomes 11.396, shown as 11.40 V. With @*@, 3 V becomes 9 V and the 4 V
// minimum 16 V.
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
    {"FanAlarmWithoutAnyMinimumIsAFailure",
     "nct6798",
     {{"fan1_input", "0"}, {"fan1_alarm", "1"}},
     Item::Fans,
     kFailure,
     "Fan 1: chip alarm, 0 rpm"},
    {"FanMinimumNotBelowMaximumIsIgnoredWithItsAlarm",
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
    {"GarbageFanInputIsUnreadableNotZero",
     "nct6798",
     {{"fan1_input", "garbage"}, {"fan1_min", "600"}},
     Item::Fans,
     kWarning,
     "Fan 1: could not be read"},
    {"NanFanInputIsUnreadable",
     "nct6798",
     {{"fan1_input", "nan"}},
     Item::Fans,
     kWarning,
     "Fan 1: could not be read"},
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
    {"ImpossibleCriticalLimitLeavesTheDefault",  // 2^63 m°C
     "coretemp",
     {{"temp1_input", "96000"}, {"temp1_crit", "9223372036854775807"}},
     Item::Temperature,
     kFailure,
     "Sensor 1 temperature: 96 \u00b0C, critical 95 \u00b0C"},
    {"DriveTemperatureBelongsToTheHardDisk",
     "drivetemp",
     {{"temp1_input", "58000"}},
     Item::HardDisk,
     kWarning,
     "Disk 1 temperature: 58 \u00b0C, maximum 55 \u00b0C"},
    {"ComputeThatDividesByZeroIsUnreadable",
     "nct6798",
     {{"temp1_input", "45000"}},
     Item::Temperature,
     kWarning,
     "Sensor 1 temperature: could not be read",
     "chip \"nct6798-*\"\n  compute temp1 @/0, @*0\n"},
    {"VoltageOutsideItsLimitsIsAFailure",
     "nct6798",
     {{"in1_input", "10900"}, {"in1_min", "11400"}, {"in1_max", "12600"}, {"in1_label", "+12V"}},
     Item::Voltage,
     kFailure,
     "Voltage +12V: 10.90 V, minimum 11.40 V"},
    {"LabelAndComputeOfTheSensorsConfigurationApplyToInputAndLimits",
     "nct6798",
     {{"in1_input", "1010"}, {"in1_min", "1036"}, {"in1_max", "1145"}},
     Item::Voltage,
     kFailure,
     "Voltage +12V: 11.11 V, minimum 11.40 V",
     "chip \"nct6798-*\"\n  label in1 \"+12V\"\n  compute in1 @*11, @/11\n"},
    {"AComputeLineThatIsNoStraightLineIsEvaluatedByLibsensors",
     "nct6798",
     {{"in1_input", "3000"}, {"in1_min", "4000"}},
     Item::Voltage,
     kFailure,
     "Voltage 1: 9.00 V, minimum 16.00 V",
     "chip \"nct6798-*\"\n  compute in1 @*@, @\n"},
    {"IgnoreLineOfTheSensorsConfigurationLeavesTheInputOut",
     "nct6798",
     {{"in2_input", "0"}, {"in2_min", "500"}, {"in2_max", "900"}},
     Item::Voltage,
     std::nullopt,
     "",
     "chip \"nct6798-isa-0290\"\n  ignore in2\n"},
    {"ImpossibleVoltageIsUnreadable",  // 2^63 mV
     "nct6798",
     {{"in1_input", "9223372036854775807"}},
     Item::Voltage,
     kWarning,
     "Voltage 1: could not be read"},
    {"VoltageWithBothLimitsZeroIgnoresLimitsAndAlarm",
     "nct6798",
     {{"in0_input", "1200"}, {"in0_min", "0"}, {"in0_max", "0"}, {"in0_alarm", "1"}},
     Item::Voltage,
     kOk,
     ""},
    {"VoltageMinimumHoldsWhenTheMaximumReadsZero",
     "nct6798",
     {{"in0_input", "1000"}, {"in0_min", "3000"}, {"in0_max", "0"}},
     Item::Voltage,
     kFailure,
     "Voltage 0: 1.00 V, minimum 3.00 V"},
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

// Carries no state of its own; it only ties the test body to the rows of the table.
class OneChip : public ::testing::TestWithParam<ChipCase> {};

TEST_P(OneChip, GivesTheExpectedStatusAndMessage) {
    const ChipCase& c = GetParam();
    withFakeChips([&c] {
        // The number after the dot is the device's address in decimal. libsensors shows it in
        // hexadecimal, 656 as 0290, which is why a configuration line in the table can name the
        // chip nct6798-isa-0290.
        FakeChips::chip(0, c.chip, "platform:nct6775.656", c.files);
        const ValuesContent v = ChipPass({}, c.sensorsConf)();
        EXPECT_EQ(status(v, c.item), c.expected);
        if (*c.message) {
            // The count is asserted before the first message is read, since indexing an empty
            // vector is undefined; a failed assertion leaves the lambda.
            ASSERT_EQ(v.messages.size(), 1u) << texts(v);
            EXPECT_EQ(v.messages[0].text, c.message);
            // A battery warning carries the maintenance symbol instead of the warning one. The
            // expected status is dereferenced here, so a row with a message must also have a
            // status.
            EXPECT_EQ(v.messages[0].symbol, c.item == Item::CmosBattery ? kSymMaintenance
                                            : *c.expected == kFailure   ? kSymError
                                                                        : kSymWarning);
        } else {
            EXPECT_TRUE(v.messages.empty()) << texts(v);
        }
    });
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChipCase. Failures then show the row's name instead of a dump of its members.
void PrintTo(const ChipCase& c, std::ostream* os) {
    *os << c.name;
}

// The generator replaces the default numeric suffix, so a single row can be picked by its name in
// a test filter.
INSTANTIATE_TEST_SUITE_P(Hwmon, OneChip, ::testing::ValuesIn(kChipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Hwmon, ItemsWithoutAnySourceAreLeftOutAndAChipWithoutInputsGivesNothing) {
    withFakeChips([] {
        FakeChips::chip(0, "coretemp", "platform:coretemp.0", {{"temp1_input", "45000"}});
        // A chip without any input: libsensors (and the sensors program) leave it out.
        FakeChips::chip(1, "nct6798", "platform:nct6775.656", {});
        ChipPass pass;
        const ValuesContent v = pass();
        EXPECT_EQ(status(v, Item::Temperature), kOk);
        for (Item i : {Item::Fans, Item::Voltage, Item::CmosBattery, Item::HardDisk, Item::Ups})
            EXPECT_FALSE(status(v, i)) << kItemKeys[int(i)];
        EXPECT_TRUE(v.messages.empty()) << texts(v);
        // The chip without inputs is missing from the names too. The address 0 of coretemp.0 gives
        // the suffix 0000.
        EXPECT_EQ(pass.source().names(), (std::vector<std::string>{"coretemp-isa-0000"}));
    });
}

TEST(Hwmon, SeveralBadSensorsGiveOneMessageForTheWorstAndCountTheRest) {
    withFakeChips([] {
        // All three fans are failures, by limit, by fault and by limit again. Being equally bad,
        // the first in order supplies the text and the other two are only counted.
        FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                        {{"fan1_input", "500"},
                         {"fan1_min", "600"},
                         {"fan2_input", "0"},
                         {"fan2_fault", "1"},
                         {"fan3_input", "550"},
                         {"fan3_min", "600"}});
        const ValuesContent v = ChipPass()();
        ASSERT_EQ(v.messages.size(), 1u);
        EXPECT_EQ(v.messages[0].text, "Fan 1: 500 rpm, minimum 600 rpm (and 2 more)");
    });
}

TEST(Hwmon, ValuesHoveringAtAThresholdDoNotFlap) {
    withFakeChips([] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"fan1_input", "1000"},
                                           {"fan1_min", "600"},
                                           {"temp1_input", "40000"},
                                           {"temp1_max", "80000"},
                                           {"temp1_crit", "100000"}});
        // One ChipPass serves all steps, because the held state lives in it; a new one per step
        // would judge 620 rpm as good from the start.
        ChipPass pass;
        // Default hysteresis: 50 rpm for fans, 3 °C for temperatures.
        const struct {
            const char *fan, *temp;
            int fanStatus, tempStatus;
        } steps[] = {
            {"590", "81000", kFailure, kWarning},  // crossed
            {"620", "79000", kFailure, kWarning},  // back over the limit, inside the band: held
            {"649", "77100", kFailure, kWarning},
            {"650", "77000", kOk, kOk},  // back by the full band: released
            {"620", "79000", kOk, kOk},  // inside the band again, from the good side
            {"599", "80001", kFailure, kWarning},
        };
        // The fan is released at 600 + 50 = 650 rpm, so 649 is still held, and the temperature at
        // 80 - 3 = 77 °C, so 77.1 is still held. The same 620 rpm and 79 °C appear twice with
        // opposite results, which shows that the side they come from decides.
        for (const auto& s : steps) {
            FakeChips::set(chip / "fan1_input", s.fan);
            FakeChips::set(chip / "temp1_input", s.temp);
            const ValuesContent v = pass();
            EXPECT_EQ(status(v, Item::Fans), s.fanStatus) << s.fan;
            EXPECT_EQ(status(v, Item::Temperature), s.tempStatus) << s.temp;
        }
    });
}

TEST(Hwmon, AFanSeenTurningThatStopsIsAFailureWithoutAnyMinimum) {
    withFakeChips([] {
        const auto chip =
            FakeChips::chip(0, "nct6798", "platform:nct6775.656", {{"fan1_input", "1500"}});
        ChipPass pass;
        // The fan has to be seen turning first. A header that reads 0 from the start and has no
        // minimum counts as unconnected and feeds no item.
        EXPECT_EQ(status(pass(), Item::Fans), kOk);
        FakeChips::set(chip / "fan1_input", "0");
        const ValuesContent v = pass();
        EXPECT_EQ(status(v, Item::Fans), kFailure);
        // The digit in front of each line is the message's symbol: 1 for a warning, 2 for an error
        // and 3 for an information.
        EXPECT_EQ(texts(v), "2Fan 1: stopped, 0 rpm\n");
    });
}

// A sensor file whose read hangs (a stuck bus) costs one pass its deadline once, is "could not
// be read" and skipped from then on, while the other sensors go on: a fan failure still reaches
// the file at the next pass. The hanging read is a FIFO put in place of a sensor file that
// libsensors found as a regular file: its open waits for a writer.
TEST(Hwmon, AReadThatHangsIsSkippedUntilItAnswersAndTheOtherSensorsGoOn) {
    withFakeChips([] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"fan1_input", "1500"},
                                           {"fan1_min", "600"},
                                           {"fan2_input", "1300"},
                                           {"temp1_input", "40000"}});
        const auto stuck = chip / "fan2_input";
        ChipPass pass;
        // This first pass must come before the swap, as the chip's sensors are listed while
        // fan2_input is still a regular file.
        ValuesContent v = pass();
        EXPECT_EQ(status(v, Item::Fans), kOk);
        // The FIFO is made under another name and renamed over the sensor file, so the path is
        // never missing in between and the sensor cannot be taken for one that is gone.
        ASSERT_EQ(mkfifo((chip / "fifo").c_str(), 0644), 0);
        std::filesystem::rename(chip / "fifo", stuck);
        v = pass();  // returns: without the deadline it would wait for a writer
        EXPECT_EQ(status(v, Item::Temperature), kOk);
        EXPECT_EQ(status(v, Item::Fans), kWarning);
        EXPECT_EQ(texts(v), "1Fan 2: could not be read (no answer within 500 ms)\n");
        // The fan was seen turning and also has a minimum, so the message below gives both
        // reasons. The "(and 1 more)" is fan 2, still unanswered.
        FakeChips::set(chip / "fan1_input", "0");
        v = pass();  // the hung read is skipped, not waited for again
        EXPECT_EQ(status(v, Item::Fans), kFailure);
        EXPECT_EQ(texts(v), "2Fan 1: stopped, 0 rpm, minimum 600 rpm (and 1 more)\n");
        // The bus comes back: the hung read returns, and the sensor is read again.
        const int fd = open(stuck.c_str(), O_WRONLY | O_NONBLOCK);
        // Opening a FIFO for writing without blocking fails when nobody has it open for reading. A
        // valid descriptor therefore proves that the earlier read is still waiting, and was not
        // given up.
        ASSERT_GE(fd, 0) << "libsensors is not waiting on the FIFO";
        ASSERT_EQ(write(fd, "1200\n", 5), 5);
        close(fd);
        // The waiting reader has its data by now. The path gets a regular file again, or the next
        // read of this sensor would hang on the FIFO just as the first did.
        std::filesystem::remove(stuck);
        FakeChips::set(stuck, "1200");
        FakeChips::set(chip / "fan1_input", "1400");
        // The hung read returns in its own time, so the passes are repeated with 10 ms between
        // them, for about 5 s at most, rather than expecting the first one to see it. Fan 1 at
        // 1400 rpm is well past its release point of 650.
        for (int i = 0; i < 500 && status(v, Item::Fans) != kOk; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            v = pass();
        }
        EXPECT_EQ(status(v, Item::Fans), kOk) << texts(v);
    });
}

// A reload takes changed [sensor] sections and another sensors configuration exactly as a
// start with the new file would; run under the sanitizers, it also shows that no rule is left
// pointing into the replaced configuration.
TEST(Hwmon, AReloadAppliesChangedSensorSectionsAndTheSensorsConfiguration) {
    withFakeChips([] {
        FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                        {{"fan1_input", "450"}, {"fan2_input", "1500"}});
        ver2::test::TempDir dir;
        Options o;
        o.outDir = dir.path() / "out";
        // The configuration's length is part of its file name, so the empty text and the one with
        // the label line get different paths and the reload changes the path as well as the
        // content.
        const auto load = [&](const std::string& ini, const std::string& conf) {
            Config c = parseConfig(ini, "test.ini");
            // The streamed expression is evaluated only when the check fails, and then there is an
            // element 0 to show.
            EXPECT_TRUE(c.errors.empty()) << c.errors[0];
            c.sensorsConfig = dir.write("sensors-" + std::to_string(conf.size()) + ".conf", conf);
            return c;
        };
        std::ostringstream out, err;
        Service service(o, load("[sensor nct6798/fan1]\nfail_below = 500\nlabel = Pump\n", ""), out,
                        err, {{"sensor chips", makeChipSource}});
        const auto file = [&] { return ver2::test::slurp(o.outDir / kValuesFileName); };
        // The time is handed to each pass as an argument, so the passes can be a second apart
        // without any waiting.
        const auto t0 = Service::Clock::time_point{};
        service.pass(t0);
        EXPECT_NE(file().find("MESSAGE_1=2Pump: 450 rpm, minimum 500 rpm\n"), std::string::npos)
            << file();
        // Fan 1 at 450 rpm is above its new 400 rpm limit by the full default band of 50, so it is
        // good again. Fan 2 at 1500 rpm now falls below 1600 and takes its label from the new
        // sensors configuration, since its section gives none.
        service.reload(
            load("[sensor nct6798/fan1]\nfail_below = 400\nlabel = Coolant pump\n"
                 "[sensor nct6798/fan2]\nfail_below = 1600\n",
                 "chip \"nct6798-*\"\n    label fan2 \"Cabinet fan\"\n"));
        service.pass(t0 + std::chrono::seconds(1));
        EXPECT_NE(file().find("MESSAGE_1=2Cabinet fan: 1500 rpm, minimum 1600 rpm\n"),
                  std::string::npos)
            << file();
        // The search is case-sensitive: it finds the old label "Pump" but not the new "Coolant
        // pump".
        EXPECT_EQ(file().find("Pump"), std::string::npos) << file();
        // The chip itself has no minimum files, so once the sections are gone the two turning fans
        // have no limit left to cross.
        service.reload(load("", ""));  // sections gone: nothing left of them
        service.pass(t0 + std::chrono::seconds(2));
        EXPECT_NE(file().find("NO_OF_MESSAGES=0\n"), std::string::npos) << file();
        EXPECT_TRUE(err.str().empty()) << err.str();
    });
}

// What the service decides for a voltage without any limit (shown ok, named by --once --print)
// and for a sensor file that disappears from a chip that stays (a warning until it is back).
TEST(Hwmon, AVoltageWithoutLimitsIsNamedAndASensorGoneFromItsChipIsAWarning) {
    withFakeChips([] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"in0_input", "1200"},
                                           {"in1_input", "3300"},
                                           {"in1_min", "3000"},
                                           {"in1_max", "3600"},
                                           {"fan1_input", "1500"}});
        ChipPass pass;
        ValuesContent v = pass();
        EXPECT_EQ(status(v, Item::Voltage), kOk);
        // Only Voltage 0 is named, as in1 has both limits. The item is still shown as ok, so this
        // text is where a reader learns that nothing is checked for in0.
        EXPECT_EQ(pass.source().found(),
                  "sensor chips: nct6798-isa-0290; voltages without limits: Voltage 0");
        // Only the file goes while the chip's directory stays, so the message is about the sensor
        // and not about a chip that is no longer found.
        std::filesystem::remove(chip / "fan1_input");
        v = pass();
        EXPECT_EQ(status(v, Item::Fans), kWarning);
        EXPECT_EQ(texts(v), "1Fan 1: could not be read\n");
        FakeChips::set(chip / "fan1_input", "1400");
        EXPECT_EQ(status(pass(), Item::Fans), kOk);
    });
}

TEST(Hwmon, AFailedReadKeepsTheStateAndSaysSo) {
    withFakeChips([] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"fan1_input", "590"}, {"fan1_min", "600"}});
        ChipPass pass;
        EXPECT_EQ(status(pass(), Item::Fans), kFailure);
        FakeChips::set(chip / "fan1_input", "garbage");
        ValuesContent v = pass();
        // The crossed minimum from the pass before is kept. The same garbage on a first pass gives
        // only a warning, as the table of single-chip cases shows.
        EXPECT_EQ(status(v, Item::Fans), kFailure);
        EXPECT_EQ(texts(v), "2Fan 1: could not be read\n");
        FakeChips::set(chip / "fan1_input", "620");  // inside the band: still held
        v = pass();
        EXPECT_EQ(status(v, Item::Fans), kFailure);
        EXPECT_EQ(texts(v), "2Fan 1: 620 rpm, minimum 600 rpm\n");
    });
}

TEST(Hwmon, SensorSectionsMatchLibsensorsChipNamesWildcardsAndLabels) {
    withFakeChips([] {
        FakeChips::chip(3, "nct6798", "platform:nct6775.656",
                        {{"temp1_input", "70000"},
                         {"temp1_max", "60000"},
                         {"temp2_input", "70000"},
                         {"temp2_max", "60000"},
                         {"temp2_label", "SYSTIN"},
                         {"fan1_input", "400"},
                         {"fan1_min", "300"}});
        FakeChips::chip(4, "it8728", "platform:it87.2608", {{"fan1_input", "450"}});
        // The three sections match by full name, by wildcard plus the sensor's label in another
        // case, and by bus type. They replace the chip's own limits: temp1 at 70 °C passes under
        // 90 instead of failing its 60, and the 400 rpm fan, above its own 300, fails the
        // section's 500.
        const Config config = parseConfig(
            "[sensor nct6798-isa-0290/temp1]\nwarn_above = 90\n"
            "[sensor nct6798-*/systin]\nwarn_above = 65\nlabel = Cabinet air\n"
            "[sensor *-isa-*/fan1]\nfail_below = 500\n",
            "test.ini");
        ASSERT_TRUE(config.errors.empty()) << config.errors[0];
        ChipPass pass(config);
        const ValuesContent v = pass();
        EXPECT_EQ(status(v, Item::Fans), kFailure);
        // Only temp2 warns, at 70 °C over 65. A label from a section is used as it stands, without
        // the word "temperature" added to it.
        EXPECT_EQ(status(v, Item::Temperature), kWarning);
        // temp1: 70 °C under its own 90 °C. The error comes last: the panel lists it first.
        EXPECT_EQ(texts(v),
                  "1Cabinet air: 70 \u00b0C, maximum 65 \u00b0C\n"
                  "2Fan 1 (it8728): 450 rpm, minimum 500 rpm (and 1 more)\n");  // it8728 first
        EXPECT_TRUE(pass.source().takeErrors().empty());
    });
}

TEST(Hwmon, TheMostSpecificSensorSectionWinsWhateverTheOrder) {
    withFakeChips([] {
        FakeChips::chip(3, "nct6798", "platform:nct6775.656", {{"fan1_input", "400"}});
        FakeChips::chip(4, "it8728", "platform:it87.2608", {{"fan1_input", "400"}});
        const Config config = parseConfig(
            "[sensor */fan1]\nfail_below = 500\n"
            "[sensor nct6798-*/fan1]\nfail_below = 450\n"
            "[sensor nct6798-isa-0290/fan1]\nfail_below = 300\nlabel = Pump\n",
            "t.ini");
        ASSERT_EQ(config.errors.size(), 3u);  // each overlap named once, with both lines
        EXPECT_NE(config.errors[1].find("t.ini:5: [sensor nct6798-isa-0290/fan1] and [sensor "
                                        "*/fan1] (line 1) both match fan1 of nct6798-isa-0290"),
                  std::string::npos)
            << config.errors[1];
        ChipPass pass(config);
        // The pump's own 300 rpm holds for it; the wildcard's 500 for the other chip only.
        const ValuesContent v = pass();
        // At 400 rpm the exact section's 300 is met, while either of the wider ones, 450 or 500,
        // would have made this fan a failure too and added "(and 1 more)".
        EXPECT_EQ(texts(v), "2Fan 1 (it8728): 400 rpm, minimum 500 rpm\n");
        // The overlaps were reported by the parser, so the source must not repeat them; whatever
        // it returns is printed as a failure of its own.
        for (const auto& e : pass.source().takeErrors()) ADD_FAILURE() << e;
        EXPECT_EQ(status(v, Item::Fans), kFailure);
    });
}

TEST(Hwmon, ASensorSectionWhoseChipIsNoChipNameIsReported) {
    withFakeChips([] {
        FakeChips::chip(0, "nct6798", "platform:nct6775.656", {{"fan1_input", "400"}});
        ChipPass pass(parseConfig("[sensor nct6798@platform/fan1]\nfail_below = 500\n", "t.ini"));
        // The section matches nothing, so the fan has no limit and 400 rpm is good. The pass has
        // to run before the errors are taken, as it is the source and not the parser that reports
        // the name.
        EXPECT_EQ(status(pass(), Item::Fans), kOk);
        const auto errors = pass.source().takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("'nct6798@platform' is not a chip name"), std::string::npos)
            << errors[0];
    });
}

TEST(Hwmon, OffInASensorSectionSilencesTheChipsLimitAndIgnoreDropsTheSensor) {
    withFakeChips([] {
        FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                        {{"fan1_input", "200"},
                         {"fan1_min", "600"},
                         {"fan2_input", "200"},
                         {"fan2_min", "600"}});
        const Config config = parseConfig(
            "[sensor nct6798/fan1]\nfail_below = off\n[sensor nct6798/fan2]\nignore = yes\n",
            "t.ini");
        const ValuesContent v = ChipPass(config)();
        // An ok status, rather than none, shows that fan1 is still read with its limit off. fan2,
        // at the same 200 rpm under the same minimum, would fail if it were not ignored.
        EXPECT_EQ(status(v, Item::Fans), kOk);
        EXPECT_TRUE(v.messages.empty()) << texts(v);
    });
}

TEST(Hwmon, FilesInTheDeviceDirectoryOfOldDriversAreRead) {
    withFakeChips([] {
        const auto hwmon = FakeChips::chip(0, "w83627hf", "platform:w83627hf.656", {});
        std::filesystem::remove(hwmon / "name");  // only the device directory has the files
        for (const auto& [file, value] :
             Files{{"name", "w83627hf"}, {"fan1_input", "0"}, {"fan1_min", "1000"}})
            FakeChips::set(hwmon / "device" / file, value);
        const ValuesContent v = ChipPass()();
        EXPECT_EQ(status(v, Item::Fans), kFailure);
        // The fan reads 0 from its first pass on, so the message names the minimum and does not
        // say "stopped", which needs a fan seen turning.
        EXPECT_EQ(texts(v), "2Fan 1: 0 rpm, minimum 1000 rpm\n");
    });
}

TEST(Hwmon, TheOnlyChipVanishingIsAWarningUntilItReturns) {
    withFakeChips([] {
        FakeChips::chip(0, "nct6798", "platform:nct6775.656", {{"fan1_input", "1200"}});
        ChipPass pass;
        EXPECT_EQ(status(pass(), Item::Fans), kOk);
        // The directory is moved out of the class directory whole, so that it can come back later
        // with the same files and the same chip name.
        std::filesystem::rename("/sys/class/hwmon/hwmon0", "/sys/class/hwmon0.away");
        ValuesContent v = pass();
        // No chip is left to feed the item, so it has no status at all, and the loss is told by a
        // warning.
        EXPECT_FALSE(status(v, Item::Fans));
        EXPECT_EQ(texts(v), "1Sensor chip nct6798-isa-0290 is no longer found\n");
        std::filesystem::rename("/sys/class/hwmon0.away", "/sys/class/hwmon/hwmon0");
        v = pass();
        EXPECT_EQ(status(v, Item::Fans), kOk);
        EXPECT_TRUE(v.messages.empty()) << texts(v);
    });
}

TEST(Hwmon, AChipVanishingWhileOthersFeedItsItemsIsAnInformation) {
    withFakeChips([] {
        FakeChips::chip(0, "nct6798", "platform:nct6775.656", {{"fan1_input", "1200"}});
        FakeChips::chip(1, "it8728", "platform:it87.2608", {{"fan1_input", "1300"}});
        ChipPass pass;
        pass();
        // The remaining chip still feeds the fans item, so the loss is an information and leaves
        // the status good. When it was the only chip, the same loss was a warning.
        std::filesystem::remove_all("/sys/class/hwmon/hwmon1");
        const ValuesContent v = pass();
        EXPECT_EQ(status(v, Item::Fans), kOk);
        EXPECT_EQ(texts(v), "3Sensor chip it8728-isa-0a30 is no longer found\n");
    });
}

TEST(Hwmon, AUsbChipThatReEnumeratesElsewhereIsNotReportedGone) {
    withFakeChips([] {
        FakeChips::chip(0, "corsaircpro", "hid:0003:1B1C:0C10.0001", {{"fan1_input", "1200"}});
        ChipPass pass;
        // Constructing the source reads no chips; the names appear with the first pass.
        EXPECT_EQ(pass.source().names().size(), 0u);
        pass();
        EXPECT_EQ(pass.source().names(), std::vector<std::string>{"corsaircpro-hid-3-1"});
        std::filesystem::remove_all("/sys/class/hwmon/hwmon0");
        // Plugged in again, the device gets a new hwmon number and a new instance number, and the
        // latter changes the libsensors name from hid-3-1 to hid-3-2. Comparing full names would
        // report the old one as gone although its successor is read.
        FakeChips::chip(1, "corsaircpro", "hid:0003:1B1C:0C10.0002", {{"fan1_input", "1200"}});
        const ValuesContent v = pass();
        EXPECT_EQ(pass.source().names(), std::vector<std::string>{"corsaircpro-hid-3-2"});
        EXPECT_EQ(status(v, Item::Fans), kOk);
        EXPECT_TRUE(v.messages.empty()) << texts(v);
    });
}

TEST(Hwmon, TwoChipsOfOneNameWithoutADeviceKeepTheirOwnState) {
    withFakeChips([] {
        const auto a = FakeChips::chip(0, "acpitz", "", {{"temp1_input", "60000"}});
        const auto b = FakeChips::chip(1, "acpitz", "", {{"temp1_input", "81000"}});
        ChipPass pass;
        EXPECT_EQ(status(pass(), Item::Temperature), kWarning);  // b above 80 °C
        // Without a device libsensors gives both chips the same name, so the hwmon directory is
        // added to tell them apart.
        EXPECT_EQ(pass.source().names(), (std::vector<std::string>{"acpitz-virtual-0 (hwmon0)",
                                                                   "acpitz-virtual-0 (hwmon1)"}));
        // 79 °C lies inside the band from 77 to 80, so it is good only for a sensor that was not
        // above the limit. If the two shared one state, the crossing of the second would be held
        // for the first.
        FakeChips::set(a / "temp1_input", "79000");  // a was never above: not held
        FakeChips::set(b / "temp1_input", "60000");
        const ValuesContent v = pass();
        EXPECT_EQ(status(v, Item::Temperature), kOk) << texts(v);
    });
}

TEST(Hwmon, ASyntaxErrorInTheSensorsConfigurationIsReportedAndTheChipsStillRead) {
    withFakeChips([] {
        FakeChips::chip(0, "nct6798", "platform:nct6775.656", {{"fan1_input", "1200"}});
        // The keyword on the second line is misspelt on purpose, which is the line number the
        // report must start with.
        ChipPass pass({}, "chip \"nct6798-*\"\n  lable fan1 \"CPU fan\"\n");
        EXPECT_EQ(status(pass(), Item::Fans), kOk);
        const auto errors = pass.source().takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(pass.config().sensorsConfig + ":2: ", 0), 0u) << errors[0];
        pass();
        EXPECT_TRUE(pass.source().takeErrors().empty());  // said once
    });
}

TEST(Hwmon, AFifoGivenAsTheSensorsConfigurationIsRefusedWithoutWaiting) {
    ver2::test::TempDir dir;
    const auto fifo = dir.path() / "sensors.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Config config;
    config.sensorsConfig = fifo.string();
    // The source is used directly, without fake chips. Nobody ever writes to the FIFO, so an
    // ordinary open for reading would block this test for ever.
    ChipSource source(config);
    Snapshot s;
    source.collect(s);  // the machine's own chips, if any: only the report matters here
    const auto errors = source.takeErrors();
    ASSERT_FALSE(errors.empty());
    // Only the first error is compared, since the machine's own configuration may add others after
    // it.
    EXPECT_EQ(errors[0],
              fifo.string() + ": not a regular file; using the system's sensors configuration");
}

// The `sensors` program's raw output: "chip/subfeature" -> value.
std::map<std::string, double> sensorsProgram(const std::string& conf) {
    std::map<std::string, double> out;
    // The path is quoted because the command goes through a shell. If the pipe cannot be opened
    // the map stays empty, which the caller's assertion then reports.
    FILE* p =
        popen(("sensors -u -c " + ver2::test::shellQuoted(conf) + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    std::string chip;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string l(line);
        l = l.substr(0, l.find('\n'));
        // The output comes in blocks separated by an empty line, and the first line of a block is
        // the chip's name. Indented lines hold figures: "  in1_input: 11.220" is stored under
        // chip/in1_input. Other lines ending in a colon are labels, except the adapter line; they
        // are stored with the value 0, as only their presence is tested.
        if (l.empty())
            chip.clear();
        else if (chip.empty())
            chip = l;
        else if (l.rfind("  ", 0) == 0 && l.find(": ") != std::string::npos)
            out[chip + "/" + l.substr(2, l.find(": ") - 2)] = std::stod(l.substr(l.find(": ") + 2));
        else if (l.back() == ':' && l.rfind("Adapter:", 0) != 0)
            out[chip + "/label " + l.substr(0, l.size() - 1)] = 0;
    }
    pclose(p);
    return out;
}

TEST(Hwmon, FiguresAndNamesAgreeWithTheSensorsProgram) {
    if (!findOnPath("sensors")) GTEST_SKIP() << "the sensors program (lm-sensors) is not installed";
    withFakeChips([] {
        FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                        {{"in1_input", "1020"},
                         {"in1_min", "1036"},
                         {"in1_max", "1145"},
                         {"in2_input", "3296"},
                         {"in2_min", "2970"},
                         {"in2_max", "3630"},
                         {"in3_input", "1000"},
                         {"fan1_input", "1480"},
                         {"fan1_min", "600"},
                         {"temp1_input", "45500"},
                         {"temp1_max", "80000"},
                         {"temp1_crit", "95000"},
                         {"temp1_label", "SYSTIN"}});
        const std::string conf =
            "chip \"nct6798-*\"\n  label in1 \"+12V\"\n  compute in1 @*11, @/11\n"
            "  label in2 \"+3.3V\"\n  ignore in3\n  compute temp1 @-1.5, @+1.5\n";
        ChipPass pass({}, conf);
        // The snapshot read below is filled by this pass.
        pass();
        // The program gets the very configuration file the pass used and runs inside the same fake
        // tree, so both work from the same input.
        const auto sensors = sensorsProgram(pass.config().sensorsConfig);
        ASSERT_FALSE(sensors.empty());
        const std::string chip = "nct6798-isa-0290";
        EXPECT_FALSE(sensors.count(chip + "/in3_input"));  // ignored by both
        // The label is what the program prints, the name what the service makes of it. A sensor
        // without a label has its plain feature name, fan1, in the program's output.
        const struct {
            const char *sensor, *label, *name;
        } expected[] = {{"in1", "+12V", "Voltage +12V"},
                        {"in2", "+3.3V", "Voltage +3.3V"},
                        {"fan1", "fan1", "Fan 1"},
                        {"temp1", "SYSTIN", "SYSTIN temperature"}};
        // Four readings and no fifth: in3 must be absent here as well, not just from the program's
        // output.
        ASSERT_EQ(pass.snapshot().readings.size(), std::size(expected));
        for (const auto& e : expected) {
            const auto r =
                std::find_if(pass.snapshot().readings.begin(), pass.snapshot().readings.end(),
                             [&](const Reading& x) { return x.id == chip + "/" + e.sensor; });
            ASSERT_NE(r, pass.snapshot().readings.end()) << e.sensor;
            EXPECT_EQ(r->name, e.name);
            EXPECT_TRUE(sensors.count(chip + "/label " + e.label)) << e.label;
            const std::string s = e.sensor;
            ASSERT_TRUE(r->value);
            // The program prints three decimals, so rounding alone can make a difference of up to
            // 0.0005.
            EXPECT_NEAR(*r->value, sensors.at(chip + "/" + s + "_input"), 0.0005) << s;
            // The first letter of the sensor tells which limits to compare. A temperature's _max
            // is the warning limit and its _crit the failure limit; a voltage fails below _min and
            // above _max; a fan has only the minimum. The compute lines apply to limits too:
            // temp1_max becomes 80 - 1.5 = 78.5 °C.
            const bool temp = s[0] == 't';
            const auto low = temp ? r->limits.warnAbove : r->limits.failBelow;
            const auto high = r->limits.failAbove;
            if (s[0] != 'f') {
                ASSERT_TRUE(low && high) << s;
                EXPECT_NEAR(*low, sensors.at(chip + "/" + s + (temp ? "_max" : "_min")), 0.0005);
                EXPECT_NEAR(*high, sensors.at(chip + "/" + s + (temp ? "_crit" : "_max")), 0.0005);
            } else {
                EXPECT_NEAR(*low, sensors.at(chip + "/fan1_min"), 0.0005);
            }
        }
    });
}

TEST(PowerSupply, UpsOnBatteryIsAWarningWithItsCharge) {
    FakeSysfs fs;
    fs.powerSupply("ups0", {{"type", "UPS"}, {"status", "Discharging"}, {"capacity", "64"}});
    // A mains adapter is no battery or UPS: although it is offline, it must add neither a message
    // nor a reading to the item.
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
    // Each supply has its own tree and a first pass, so the failure of one cannot affect the
    // other. No limit is configured; the 20 % minimum in the message is the default.
    const ValuesContent l = Pass(low)(), f = Pass(full)();
    EXPECT_EQ(status(l, Item::Ups), kFailure);
    EXPECT_EQ(l.messages.at(0).text, "Battery BAT0: on battery, 12 %, minimum 20 %");
    EXPECT_EQ(status(f, Item::Ups), kOk);
    EXPECT_EQ(f.charge, 100);
}

// Only a state known to be fine is 1. Of two supplies the worst is shown, with its own
// charge; the one left vanishing is a warning (the item turns grey), as for a sensor chip.
TEST(PowerSupply, UnknownStatusWarnsAndTheChargeShownIsTheWorstSupplys) {
    FakeSysfs unknown;
    unknown.powerSupply("BAT0", {{"type", "Battery"}, {"status", "Unknown"}, {"capacity", "90"}});
    const ValuesContent u = Pass(unknown)();
    // 90 % is far above the minimum, so the warning comes from the status text alone.
    EXPECT_EQ(status(u, Item::Ups), kWarning);
    EXPECT_EQ(texts(u), "1Battery BAT0: status Unknown, 90 %\n");

    FakeSysfs two;
    two.powerSupply("BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "98"}});
    two.powerSupply("ups0", {{"type", "UPS"}, {"status", "Discharging"}, {"capacity", "16"}});
    // The same Pass is used for all three states of the tree, since it has to remember which
    // supplies it has seen to report them gone.
    Pass pass(two);
    ValuesContent v = pass();
    EXPECT_EQ(status(v, Item::Ups), kFailure);
    EXPECT_EQ(v.charge, 16);
    EXPECT_EQ(texts(v), "2UPS: on battery, 16 %, minimum 20 %\n");
    std::filesystem::remove_all(two.path() / "class/power_supply/ups0");
    v = pass();
    // With the UPS gone the battery is the only supply left, so its 98 % takes over as the charge
    // shown.
    EXPECT_EQ(v.charge, 98);
    EXPECT_EQ(texts(v), "3UPS ups0 is no longer found\n");
    std::filesystem::remove_all(two.path() / "class/power_supply/BAT0");
    v = pass();
    EXPECT_EQ(status(v, Item::Ups), std::nullopt);
    // The loss of the UPS was an information while the battery still fed the item. With no supply
    // left it is raised to a warning, beside that of the battery.
    EXPECT_EQ(texts(v), "1UPS ups0 is no longer found\n1Battery BAT0 is no longer found\n");
}

TEST(PowerSupply, AbsentBatteryIsNoSource) {
    FakeSysfs fs;
    // The absent battery also has the status Unknown, which would give a warning if the supply
    // were not left out first.
    fs.powerSupply("BAT1", {{"type", "Battery"}, {"present", "0"}, {"status", "Unknown"}});
    EXPECT_FALSE(status(Pass(fs)(), Item::Ups));
}

TEST(PowerSupply, APeripheralsBatteryIsNotTheUps) {
    FakeSysfs fs;  // a wireless mouse, running low
    fs.powerSupply(
        "hidpp_battery_0",
        {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "5"}});
    // At 5 % and discharging this would be a failure if it counted; the scope Device keeps it out.
    EXPECT_FALSE(status(Pass(fs)(), Item::Ups));
    fs.powerSupply("ups0", {{"type", "UPS"}, {"scope", "System"}, {"capacity", "90"}});
    const ValuesContent c = Pass(fs)();
    // This supply has no status file, which is not the same as one that says Unknown: with 90 %
    // charge it is good. The charge is its own and not the mouse's 5 %.
    EXPECT_EQ(status(c, Item::Ups), kOk);
    EXPECT_EQ(c.charge, 90);
}

TEST(PowerSupply, AFifoOrAnImpossibleValueInPlaceOfTheChargeIsUnreadableAndNeverBlocks) {
    // Each round builds its own tree, so the FIFO of the first is not in the way of the second.
    for (const bool fifo : {true, false}) {
        FakeSysfs fs;
        fs.powerSupply("ups0", {{"type", "UPS"}, {"status", "Charging"}});
        const auto capacity = fs.path() / "class/power_supply/ups0/capacity";
        if (fifo)
            ASSERT_EQ(mkfifo(capacity.c_str(), 0644), 0);
        else
            FakeSysfs::set(capacity, "nan");
        const ValuesContent v = Pass(fs)();
        EXPECT_EQ(status(v, Item::Ups), kWarning) << fifo;
        EXPECT_FALSE(v.charge);
        // The text has no "no answer within 500 ms", so the FIFO was refused at once rather than
        // waited for until a deadline. The value "nan" is one that common number parsers accept,
        // yet it must end up as unreadable and not as a charge.
        EXPECT_EQ(texts(v), "1UPS: could not be read\n");
    }
}

}  // namespace
}  // namespace ver2::monitor::test
