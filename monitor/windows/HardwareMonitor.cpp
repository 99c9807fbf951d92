// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/HardwareMonitor.h"

#include <algorithm>
#include <array>

#include "monitor/windows/Wmi.h"
#include "platform/common/Ascii.h"
#include "platform/windows/Wide.h"

namespace ver2::monitor {
namespace {

// "/lpc/nct6798d" -> "lpc-nct6798d"
std::string chipOf(const std::string& parent) {
    // Leading slashes are skipped; a parent that is empty or only slashes gives an empty chip
    // name.
    const std::size_t from = parent.find_first_not_of('/');
    std::string chip = from == std::string::npos ? std::string() : parent.substr(from);
    std::replace(chip.begin(), chip.end(), '/', '-');
    return chip;
}

// "/lpc/nct6798d/fan/1" -> "fan1"
std::string sensorOf(const std::string& identifier) {
    const std::size_t last = identifier.find_last_of('/');
    // With no slash, or only one at the very start, there are no two parts to join, so the
    // identifier is returned whole.
    if (last == std::string::npos || last == 0) return identifier;
    const std::size_t before = identifier.find_last_of('/', last - 1);
    const std::size_t from = before == std::string::npos ? 0 : before + 1;
    // For "/lpc/nct6798d/fan/1", last is 17 and before is 13, so from is 14: "fan" plus "1".
    return identifier.substr(from, last - from) + identifier.substr(last + 1);
}

}  // namespace

// Works in a fixed order: the configuration may drop the sensor, its type then picks item, unit
// and default name, and only after that are label, limits and value filled in. The fan check comes
// last because it judges the finished reading.
std::optional<Reading> hardwareReading(const HardwareSensor& s, const Config& config,
                                       std::set<std::string>& spinning) {
    const std::string chip = chipOf(s.parent), sensor = sensorOf(s.identifier);
    const SensorRule* rule = config.ruleFor(chip, chip, sensor, s.name);
    if ((rule && rule->ignore) || config.ignored(sensor, s.name)) return std::nullopt;
    Reading r;
    r.id = chip + "/" + sensor;
    if (s.type == "Fan") {
        r.item = Item::Fans, r.unit = Unit::Rpm;
        r.name = s.name.empty() ? "Fan " + sensor : s.name;
    } else if (s.type == "Voltage") {
        // A voltage whose name contains one of the configured CMOS labels becomes the battery
        // item, under a fixed name instead of the sensor's own.
        const bool battery = containsAny(s.name, config.cmosLabels);
        r.item = battery ? Item::CmosBattery : Item::Voltage, r.unit = Unit::Volt;
        r.name = battery ? "CMOS battery" : "Voltage " + (s.name.empty() ? sensor : s.name);
    } else if (s.type == "Temperature") {
        // A temperature belongs to a disk when the chip name starts with one of three drive
        // prefixes or contains a configured disk chip name. "hdd-0" qualifies by its prefix.
        const bool disk = chip.rfind("hdd-", 0) == 0 || chip.rfind("ssd-", 0) == 0 ||
                          chip.rfind("nvme-", 0) == 0 || containsAny(chip, config.diskChips);
        r.item = disk ? Item::HardDisk : Item::Temperature, r.unit = Unit::Celsius;
        if (disk) {
            // Takes what follows the last '-': "nvme-1" gives "Disk 1 temperature". Without a '-',
            // npos + 1 wraps to 0 and the whole chip name is used. A sensor name other than plain
            // "Temperature" is added in brackets, which tells several sensors of one disk apart.
            r.name = "Disk " + chip.substr(chip.find_last_of('-') + 1) + " temperature";
            if (!s.name.empty() && !ascii::equalNoCase(s.name, "Temperature"))
                r.name += " (" + s.name + ")";
        } else {
            const std::string name = s.name.empty() ? "Sensor " + sensor : s.name;
            // Avoids doubling the word: "CPU Package" becomes "CPU Package temperature", while a
            // name already containing "temp" in any case stays as it is.
            r.name = ascii::lowered(name).find("temp") != std::string::npos ? name
                                                                            : name + " temperature";
        }
    } else {
        return std::nullopt;  // loads, clocks, controls, powers: no item of the panel's
    }
    // A configured label replaces whatever name was built above, so this must follow the type
    // branches.
    if (rule && rule->label) r.name = *rule->label;
    // The defaults are indexed by item, so r.item has to be settled before this line.
    r.limits = mergedLimits(rule, {}, config.defaults[int(r.item)]);
    // A missing or implausible value does not drop the reading; it is passed on marked unreadable,
    // without a value.
    if (s.value && plausible(*s.value, r.unit))
        r.value = *s.value;
    else
        r.unreadable = true;
    if (!judgeFan(r, spinning)) return std::nullopt;
    return r;
}

namespace {

class HardwareMonitorSource : public Source {
  public:
    explicit HardwareMonitorSource(const Config& config) : config_(config) {}
    void collect(Snapshot& out, Clock::time_point now) override {
        // Reset first, so that a pass in which no namespace answers leaves present() false.
        sensors_ = 0;
        // The first namespace that answers is kept; while none does, each is tried once a
        // minute.
        for (std::size_t i = 0; i < monitors_.size(); ++i) {
            // Starts at the namespace that answered last and wraps round: with current_ at 1, the
            // order is 1, then 0.
            WmiNamespace& wmi = monitors_[(current_ + i) % monitors_.size()];
            const bool answered =
                wmi.query(L"SELECT Identifier, Parent, Name, SensorType, Value FROM Sensor", now,
                          [&](IWbemClassObject* row) {
                              HardwareSensor s;
                              s.identifier = textOf(row, L"Identifier").value_or("");
                              s.parent = textOf(row, L"Parent").value_or("");
                              s.name = textOf(row, L"Name").value_or("");
                              s.type = textOf(row, L"SensorType").value_or("");
                              s.value = numberOf(row, L"Value");
                              // Only rows that yield a reading are counted, so loads, clocks and
                              // ignored sensors do not appear in the total of found().
                              if (auto r = hardwareReading(s, config_, spinning_)) {
                                  out.readings.push_back(std::move(*r));
                                  ++sensors_;
                              }
                          });
            // An answer ends the search even if none of its rows became a reading.
            if (answered) {
                // The loop computes its index from current_, so changing it is sound only because
                // the return follows at once.
                current_ = (current_ + i) % monitors_.size();
                return;
            }
        }
    }
    std::chrono::milliseconds deadline() const override { return std::chrono::milliseconds(1000); }
    std::string found() const override {
        // An empty why() on the current namespace selects the success text. Otherwise both
        // namespaces are named, but only the first one's reason is given.
        const WmiNamespace& wmi = monitors_[current_];
        if (wmi.why().empty())
            return "hardware monitor (WMI " + narrow(wmi.name()) +
                   " Sensor): " + std::to_string(sensors_) + " fans, voltages and temperatures";
        return "hardware monitor (WMI " + narrow(monitors_[0].name()) + " or " +
               narrow(monitors_[1].name()) + "): none (" + monitors_[0].why() + ")";
    }
    bool present() const override { return sensors_ > 0; }

  private:
    // A reference, not a copy: the service replaces the configuration in place, so the next pass
    // sees a reload.
    const Config& config_;
    std::array<WmiNamespace, 2> monitors_{WmiNamespace(L"ROOT\\LibreHardwareMonitor"),
                                          WmiNamespace(L"ROOT\\OpenHardwareMonitor")};
    std::size_t current_ = 0;
    // Kept between passes, since hardwareReading() needs to know which fans turned earlier to tell
    // a stopped fan from an empty header.
    std::set<std::string> spinning_;
    int sensors_ = 0;
};

}  // namespace

std::unique_ptr<Source> makeHardwareMonitorSource(const SourceSetting& setting) {
    return std::make_unique<HardwareMonitorSource>(setting.config);
}

}  // namespace ver2::monitor
