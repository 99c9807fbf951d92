#include "monitor/Evaluator.h"

#include <gtest/gtest.h>

namespace ver2::monitor {
namespace {

Reading fan(const std::string& id, double rpm) {
    Reading r;
    r.item = Item::Fans, r.id = id, r.name = id, r.unit = Unit::Rpm, r.value = rpm;
    r.limits.failBelow = 600;
    return r;
}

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
    e.evaluate(s);
    s.notices = {{kSymInfo, "i", "info"}};
    s.readings.push_back(fan("Fan 1", 100));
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
    s.readings = {fan("Rear\n fan\x1b[2J\u0085\t", 100)};
    const ValuesContent c = e.evaluate(s);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].text, "Rear fan[2J: 100 rpm, minimum 600 rpm");
    EXPECT_EQ(c.messages[0].labelBytes, std::string("Rear fan[2J").size());
}

TEST(Charge, IsTheFirstUpsReadingWithAValueRounded) {
    Evaluator e;
    Snapshot s;
    Reading a, b;
    a.item = b.item = Item::Ups, a.charge = b.charge = true, a.id = "a", b.id = "b";
    b.value = 41.6;
    s.readings = {a, b};
    const ValuesContent c = e.evaluate(s);
    EXPECT_EQ(c.charge, 42);
    EXPECT_EQ(c.status[int(Item::Ups)], kOk);
}

}  // namespace
}  // namespace ver2::monitor
