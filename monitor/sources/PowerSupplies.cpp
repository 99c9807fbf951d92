// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/PowerSupplies.h"

#include <algorithm>
#include <filesystem>

#include "monitor/sources/Attribute.h"

namespace fs = std::filesystem;

namespace ver2::monitor {

std::unique_ptr<Source> makePowerSupplySource(const SourceSetting& setting) {
    return std::make_unique<PowerSupplySource>(setting.sysfs, setting.config);
}

std::chrono::milliseconds PowerSupplySource::deadline() const {
    return std::chrono::milliseconds(0);
}

std::string PowerSupplySource::found() const {
    std::string s;
    for (const std::string& n : found_) s += (s.empty() ? "" : ", ") + n;
    return "power supplies (" + root_ + "/class/power_supply): " + (s.empty() ? "none found" : s);
}

void PowerSupplySource::collect(Snapshot& out, Clock::time_point) {
    std::set<std::string> present;
    std::error_code ec;
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(fs::path(root_) / "class" / "power_supply", ec))
        entries.push_back(e.path().string());
    std::sort(entries.begin(), entries.end());
    found_.clear();
    for (const std::string& e : entries) powerSupply(e, out, present);
    found_.assign(present.begin(), present.end());
    seen_.insert(present.begin(), present.end());
    for (const std::string& s : seen_)
        if (!present.count(s))
            out.notices.push_back({kSymInfo, "gone " + s, s + " is no longer found"});
}

void PowerSupplySource::powerSupply(const std::string& entryName, Snapshot& out,
                              std::set<std::string>& present) {
    const fs::path dir(entryName);
    const std::string type = readAttribute(dir / "type").value_or("");
    if (type != "UPS" && type != "Battery") return;  // mains adapters and USB ports
    // A battery of a wireless mouse or keyboard ("Device"), not one that powers the machine.
    if (readAttribute(dir / "scope").value_or("") == "Device") return;
    std::error_code ec;
    if (fs::exists(dir / "present", ec) && readNumber(dir / "present").value_or(0) == 0) return;
    const std::string name = dir.filename().string();
    const auto status = readAttribute(dir / "status");
    auto capacity = readNumber(dir / "capacity");
    const bool hasCapacity = fs::exists(fs::symlink_status(dir / "capacity", ec));
    if (capacity && !plausible(*capacity, Unit::Percent)) capacity.reset();
    if (!status && !hasCapacity) return;
    present.insert((type == "UPS" ? "UPS " : "Battery ") + name);

    const SensorRule* rule = config_.ruleFor("power_supply", "power_supply", name, "");
    if (rule && rule->ignore) return;
    Reading r;
    r.item = Item::Ups, r.unit = Unit::Percent, r.charge = true;
    r.id = "power_supply/" + name;
    r.name = rule && rule->label ? *rule->label : type == "UPS" ? "UPS" : "Battery " + name;
    r.value = capacity;
    r.unreadable = hasCapacity && !capacity;
    r.limits = mergedLimits(rule, {}, config_.defaults[int(Item::Ups)]);
    if (status == "Discharging") r.flagLevel = kWarning, r.flagText = "on battery";
    out.readings.push_back(std::move(r));
}

}  // namespace ver2::monitor
