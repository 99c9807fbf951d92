// SPDX-License-Identifier: Apache-2.0
#include "monitor/Evaluator.h"

#include <gtest/gtest.h>

namespace ver2::monitor {
namespace {

// The text given serves as both id and name, so it also shows up as the label in the expected
// messages. With the 600 rpm failure limit, 100 and 590 rpm fail while 700 rpm passes.
Reading fan(const std::string& id, double rpm) {
    Reading r;
    r.item = Item::Fans, r.id = id, r.name = id, r.unit = Unit::Rpm, r.value = rpm;
    r.limits.failBelow = 600;
    return r;
}

// The id is fixed, so a reading built for a later pass counts as the same sensor and keeps its
// message's place. Both 85 and 86 °C lie above the 80 °C warning limit.
Reading temperature(double c) {
    Reading r;
    r.item = Item::Temperature, r.id = "t", r.name = "CPU temperature", r.unit = Unit::Celsius,
    r.value = c;
    r.limits.warnAbove = 80;
    return r;
}

std::vector<std::string> texts(const ValuesContent& c) {
    std::vector<std::string> t;
    for (const Message& m : c.messages) t.push_back(m.text);
    return t;
}

TEST(Numbering, NewestMessageOfASeverityGetsTheHigherNumber) {
    Evaluator e;
    Snapshot s;
    s.readings = {temperature(85)};
    // This pass makes the temperature warning the older message; without it the three messages
    // below would all be new at once.
    e.evaluate(s);
    s.notices = {{kSymInfo, "i", "info"}};
    s.readings.push_back(fan("Fan 1", 100));
    // 700 rpm is above the minimum, so this fan must neither add a message nor an "(and 1 more)"
    // to that of Fan 1.
    s.readings.push_back(fan("Fan 1b", 700));
    // Fans come before temperature in item order, yet the error and the later warning are last.
    EXPECT_EQ(texts(e.evaluate(s)),
              (std::vector<std::string>{"info", "CPU temperature: 85 \u00b0C, maximum 80 \u00b0C",
                                        "Fan 1: 100 rpm, minimum 600 rpm"}));
}

TEST(Numbering, AMessageKeepsItsPlaceWhileItsTextChanges) {
    Evaluator e;
    Snapshot s;
    s.readings = {temperature(85)};
    e.evaluate(s);
    Reading rail;  // a newer warning, from an item that comes earlier in the file
    rail.item = Item::Voltage, rail.id = "v", rail.name = "Voltage +5V", rail.unit = Unit::Volt;
    rail.value = 5.4, rail.limits.warnAbove = 5.25;
    s.readings = {temperature(86), rail};
    EXPECT_EQ(texts(e.evaluate(s)),
              (std::vector<std::string>{"CPU temperature: 86 \u00b0C, maximum 80 \u00b0C",
                                        "Voltage +5V: 5.40 V, maximum 5.25 V"}));
}

TEST(Labels, ControlCharactersAreRemovedAndTheLabelIsMarkedAsCuttable) {
    Evaluator e;
    Snapshot s;
    // The input mixes a newline, an escape, a two-byte UTF-8 control character and a tab. Only the
    // controls go: the space after the newline and the printable "[2J" stay.
    s.readings = {fan("Rear\n fan\x1b[2J\u0085\t", 100)};
    const ValuesContent c = e.evaluate(s);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].text, "Rear fan[2J: 100 rpm, minimum 600 rpm");
    EXPECT_EQ(c.messages[0].labelBytes, std::string("Rear fan[2J").size());
}

TEST(Charge, IsTheFirstUpsReadingWithAValueAmongTheWorstRounded) {
    Evaluator e;
    Snapshot s;
    Reading a, b;
    a.item = b.item = Item::Ups, a.charge = b.charge = true, a.id = "a", b.id = "b";
    // Neither supply has a limit, so both are equally good and the first would win, but it has no
    // value. The charge comes from the second, 41.6 rounded to 42.
    b.value = 41.6;
    s.readings = {a, b};
    const ValuesContent c = e.evaluate(s);
    EXPECT_EQ(c.charge, 42);
    EXPECT_EQ(c.status[int(Item::Ups)], kOk);
}

TEST(Hysteresis, EachLimitKeepsItsOwnState) {
    // min 1.00 V, max 1.10 V, 0.05 V band: after 0.99 V only the minimum is held.
    Evaluator e;
    Snapshot s;
    Reading rail;
    rail.item = Item::Voltage, rail.id = "v", rail.name = "Voltage 0", rail.unit = Unit::Volt;
    rail.limits.failBelow = 1.00, rail.limits.failAbove = 1.10, rail.limits.hysteresis = 0.05;
    // The minimum is released at 1.00 + 0.05 = 1.05 V and the maximum at 1.10 - 0.05 = 1.05 V. So
    // 1.03 stays a failure and 1.06 is good; 1.08 lies in the maximum's band but never crossed it,
    // whereas 1.07 after 1.11 is held.
    const struct {
        double volts;
        int level;
        const char* text;
    } steps[] = {{0.99, kFailure, "Voltage 0: 0.99 V, minimum 1.00 V"},
                 {1.03, kFailure, "Voltage 0: 1.03 V, minimum 1.00 V"},  // inside the band
                 {1.06, kOk, ""},
                 {1.08, kOk, ""},
                 {1.11, kFailure, "Voltage 0: 1.11 V, maximum 1.10 V"},
                 {1.07, kFailure, "Voltage 0: 1.07 V, maximum 1.10 V"},
                 {1.04, kOk, ""}};
    // One evaluator sees the steps in turn, so the outcome of a step depends on those before it
    // and their order matters.
    for (const auto& step : steps) {
        rail.value = step.volts;
        s.readings = {rail};
        const ValuesContent c = e.evaluate(s);
        EXPECT_EQ(c.status[int(Item::Voltage)], step.level) << step.volts;
        EXPECT_EQ(texts(c),
                  *step.text ? std::vector<std::string>{step.text} : std::vector<std::string>{})
            << step.volts;
    }
}

TEST(Unreadable, KeepsTheCrossedLimitsAndSaysTheSensorCouldNotBeRead) {
    Evaluator e;
    Snapshot s;
    s.readings = {fan("Fan 1", 590)};
    EXPECT_EQ(e.evaluate(s).status[int(Item::Fans)], kFailure);
    s.readings[0].value.reset();
    s.readings[0].unreadable = true;
    ValuesContent c = e.evaluate(s);
    EXPECT_EQ(c.status[int(Item::Fans)], kFailure);
    EXPECT_EQ(texts(c), std::vector<std::string>{"Fan 1: could not be read"});
    s.readings = {fan("Fan 1", 620)};  // back over the limit, inside the 50 rpm band: held
    s.readings[0].limits.hysteresis = 50;
    c = e.evaluate(s);
    EXPECT_EQ(c.status[int(Item::Fans)], kFailure);
    // A sensor that was fine and cannot be read is a warning.
    Evaluator fresh;
    // The same unreadable reading goes to an evaluator that has seen no crossed limit, so there is
    // no failure to hold.
    s.readings[0].value.reset();
    s.readings[0].unreadable = true;
    c = fresh.evaluate(s);
    EXPECT_EQ(c.status[int(Item::Fans)], kWarning);
    EXPECT_EQ(c.messages.at(0).symbol, kSymWarning);
}

}  // namespace
}  // namespace ver2::monitor
