// SPDX-License-Identifier: Apache-2.0
#include "monitor/Simulation.h"

#include <algorithm>
#include <functional>
#include <map>

namespace ver2::monitor {
namespace {

// Puts "sim/" before the id, the same prefix find() adds to the id it looks for. For Item::Ups the
// value is also marked as a state of charge.
Reading sensor(Item item, const std::string& id, const std::string& name, Unit unit, double value,
               Limits limits) {
    Reading r;
    r.item = item, r.id = "sim/" + id, r.name = name, r.unit = unit, r.value = value;
    r.limits = limits;
    r.charge = item == Item::Ups;
    return r;
}

// A sound machine: two fans, two rails, the CMOS cell, one disk, two temperatures, a UPS.
Snapshot healthy() {
    Snapshot s;
    // Filled in by hand because a disk has no value here: only its flag level speaks for it, and
    // that starts at kOk.
    Reading disk;
    disk.item = Item::HardDisk, disk.id = "sim/sda", disk.name = "Hard disk sda";
    // The limits are positional: warnBelow, failBelow, warnAbove, failAbove, hysteresis, with {}
    // for one that is not checked. The CMOS cell thus warns below 2.8 V and fails below 2.5 V,
    // while a fan has only the failure limit of 600.
    s.readings = {
        sensor(Item::Fans, "fan1", "CPU fan", Unit::Rpm, 1450, {{}, 600, {}, {}, 50}),
        sensor(Item::Fans, "fan2", "Fan 2", Unit::Rpm, 1200, {{}, 600, {}, {}, 50}),
        sensor(Item::Voltage, "in0", "Voltage Vcore", Unit::Volt, 1.20, {{}, 1.0, {}, 1.5, 0.05}),
        sensor(Item::Voltage, "in1", "Voltage +12V", Unit::Volt, 12.10, {{}, 11.4, {}, 12.6, 0.05}),
        sensor(Item::CmosBattery, "vbat", "CMOS battery", Unit::Volt, 3.05,
               {2.8, 2.5, {}, {}, 0.05}),
        disk,
        sensor(Item::Temperature, "temp1", "CPU temperature", Unit::Celsius, 48,
               {{}, {}, 80, 95, 3}),
        sensor(Item::Temperature, "temp2", "Board temperature", Unit::Celsius, 38,
               {{}, {}, 80, 95, 3}),
        sensor(Item::Ups, "ups", "UPS", Unit::Percent, 100, {50, 20, {}, {}, 2}),
    };
    return s;
}

// `id` comes without "sim/" and must be one that healthy() sets, because the search result is
// dereferenced as it is.
Reading& find(Snapshot& s, const std::string& id) {
    return *std::find_if(s.readings.begin(), s.readings.end(),
                         [&](const Reading& r) { return r.id == "sim/" + id; });
}

void onBattery(Snapshot& s, double charge) {
    Reading& ups = find(s, "ups");
    ups.value = charge, ups.flagLevel = kWarning, ups.flagText = "on battery";
}

using Scenario = std::function<void(Snapshot&, int step)>;
const std::vector<std::pair<std::string, Scenario>>& scenarios() {
    // The order here is the cycle's order. Overheating starts at 86, above the limit of 80, passes
    // 95 with 98 at step 4 and stays at 101 from step 5. The UPS starts at 80, is below 50 at step
    // 7 (45) and below 20 at step 13 (15), and stays at 5.
    static const std::vector<std::pair<std::string, Scenario>> table = {
        {"healthy", [](Snapshot&, int) {}},
        {"fan-failure", [](Snapshot& s, int) { find(s, "fan2").value = 0; }},
        {"overheating",  // rises past the maximum and then past the critical limit
         [](Snapshot& s, int step) { find(s, "temp1").value = std::min(86 + 3 * step, 101); }},
        {"ups-on-battery",  // mains lost: the charge falls by 5 % a pass
         [](Snapshot& s, int step) { onBattery(s, std::max(80 - 5 * step, 5)); }},
        {"disk-failing",
         [](Snapshot& s, int) {
             Reading& d = find(s, "sda");
             d.flagLevel = kFailure, d.flagText = "SMART health check failed";
         }},
        {"many-messages",  // every item in trouble, plus notices: more than eight lines
         [](Snapshot& s, int) {
             find(s, "fan2").value = 0;
             find(s, "in1").value = 11.10;
             find(s, "vbat").value = 2.65;
             Reading& d = find(s, "sda");
             d.flagLevel = kWarning, d.flagText = "8 reallocated sectors";
             find(s, "temp1").value = 88;
             onBattery(s, 35);
             // Six items in trouble and these three notices make nine messages.
             s.notices = {
                 {kSymInfo, "gone it87", "Sensor chip it8728-isa-0a30 is no longer found"},
                 {kSymInfo, "gone acpitz", "Sensor chip acpitz-acpi-0 is no longer found"},
                 {kSymMaintenance, "rb", "UPS: battery needs replacement"},
             };
         }},
        {"stale", [](Snapshot&, int) {}},  // healthy content; the service stops refreshing it
    };
    return table;
}

}  // namespace

// Service::collect() indexes this list by elapsed time: with a dwell of 30, second 95 gives 95 /
// 30 = 3, "ups-on-battery".
const std::vector<std::string>& scenarioNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, fn] : scenarios()) n.push_back(name);
        return n;
    }();
    return names;
}

bool isStaleScenario(const std::string& name) {
    return name == "stale";
}

// Each call starts from a new healthy machine, so the result depends on `scenario` and `step`
// alone. An unknown name matches no entry and yields the healthy readings.
Snapshot simulate(const std::string& scenario, int step) {
    Snapshot s = healthy();
    for (const auto& [name, fn] : scenarios())
        if (name == scenario) fn(s, step);
    return s;
}

}  // namespace ver2::monitor
