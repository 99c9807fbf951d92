// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/PowerSupplies.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "monitor/sources/Attribute.h"

namespace fs = std::filesystem;

namespace ver2::monitor {

// Turns the UPS and battery entries of sysfs into charge readings. Each pass lists the class
// directory, has readSupply() read each entry's files through the time-limited reads_, and passes
// the results one by one to supply(), which filters them and adds the readings. supply() also
// records what it accepted in a set local to the pass. That set becomes found_ and is merged into
// seen_, from which later passes tell a slow supply from an unknown one and report those that are
// gone.
std::unique_ptr<Source> makePowerSupplySource(const SourceSetting& setting) {
    return std::make_unique<PowerSupplySource>(setting.sysfs, setting.config);
}

PowerSupplySource::PowerSupplySource(std::string root, const Config& config)
    : root_(std::move(root)), config_(config), reads_(kSensorReadDeadline) {}

std::chrono::milliseconds PowerSupplySource::deadline() const {
    return reads_.limit();
}

std::string PowerSupplySource::found() const {
    std::string s;
    for (const std::string& n : found_) s += (s.empty() ? "" : ", ") + n;
    return "power supplies (" + root_ + "/class/power_supply): " + (s.empty() ? "none found" : s);
}

namespace {

// Its files by plain string paths: a std::filesystem::path splits its name into parts at each
// `/`, which was a third of a pass's reads of a supply.
SupplyFiles readSupply(const std::string& dir) {
    SupplyFiles f;
    f.type = readAttribute(dir + "/type").value_or("");
    if (f.type != "UPS" && f.type != "Battery") return f;  // mains adapters and USB ports
    f.scope = readAttribute(dir + "/scope").value_or("");
    struct stat st {};
    const std::string present = dir + "/present", capacity = dir + "/capacity";
    f.absent = stat(present.c_str(), &st) == 0 && readNumber(present).value_or(0) == 0;
    f.status = readAttribute(dir + "/status");
    f.capacity = readNumber(capacity);
    f.hasCapacity = lstat(capacity.c_str(), &st) == 0;
    return f;
}

}  // namespace

void PowerSupplySource::collect(Snapshot& out, Clock::time_point now) {
    std::set<std::string> present;
    std::error_code ec;
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(fs::path(root_) / "class" / "power_supply", ec))
        entries.push_back(e.path().string());
    std::sort(entries.begin(), entries.end());
    // The supplies' files in the worker: a battery behind a hung embedded controller is
    // skipped until it answers, as a hung sensor chip is.
    std::vector<BoundedReads<SupplyFiles>::Job> jobs;
    for (const std::string& e : entries)
        jobs.push_back({e, [dir = e] { return std::optional(readSupply(dir)); }});
    // Within the pass's deadline, which the chips share.
    const auto results =
        reads_.run(std::move(jobs), passDeadline(now, reads_.limit(), 4 * kSensorHandOff));
    found_.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) supply(entries[i], results[i], out, present);
    found_.assign(present.begin(), present.end());
    seen_.insert(present.begin(), present.end());
    // As for a sensor chip: a warning when the UPS item is left without any reading of a
    // supply, an information while another supply still feeds it.
    for (const std::string& s : seen_)
        if (!present.count(s))
            out.notices.push_back(
                {present.empty() ? kSymWarning : kSymInfo, "gone " + s, s + " is no longer found"});
}

void PowerSupplySource::supply(const std::string& entry,
                               const BoundedReads<SupplyFiles>::Result& read, Snapshot& out,
                               std::set<std::string>& present) {
    const std::string name = fs::path(entry).filename().string();
    Reading r;
    r.item = Item::Ups, r.unit = Unit::Percent, r.charge = true;
    r.id = "power_supply/" + name;
    if (read.late) {
        // Known from an earlier pass: it stays, as "could not be read".
        const auto known = std::find_if(seen_.begin(), seen_.end(), [&](const std::string& s) {
            return s == "UPS " + name || s == "Battery " + name;
        });
        if (known == seen_.end()) return;
        present.insert(*known);
        const SensorRule* rule = config_.ruleFor("power_supply", "power_supply", name, "");
        if (rule && rule->ignore) return;
        r.name = rule && rule->label            ? *rule->label
                 : known->rfind("UPS ", 0) == 0 ? "UPS"
                                                : "Battery " + name;
        r.limits = mergedLimits(rule, {}, config_.defaults[int(Item::Ups)]);
        r.unreadable = true;
        r.unreadableText = "could not be read (no answer within " +
                           std::to_string(reads_.limit().count()) + " ms)";
        out.readings.push_back(std::move(r));
        return;
    }
    if (!read.value) return;
    const SupplyFiles& f = *read.value;
    if (f.type != "UPS" && f.type != "Battery") return;
    // A battery of a wireless mouse or keyboard ("Device"), not one that powers the machine.
    if (f.scope == "Device" || f.absent) return;
    auto capacity = f.capacity;
    if (capacity && !plausible(*capacity, Unit::Percent)) capacity.reset();
    if (!f.status && !f.hasCapacity) return;
    present.insert((f.type == "UPS" ? "UPS " : "Battery ") + name);

    const SensorRule* rule = config_.ruleFor("power_supply", "power_supply", name, "");
    if (rule && rule->ignore) return;
    r.name = rule && rule->label ? *rule->label : f.type == "UPS" ? "UPS" : "Battery " + name;
    r.value = capacity;
    r.unreadable = f.hasCapacity && !capacity;
    r.limits = mergedLimits(rule, {}, config_.defaults[int(Item::Ups)]);
    // Only a state known to be fine is fine: charging, full or not charging on mains.
    if (f.status == "Discharging")
        r.flagLevel = kWarning, r.flagText = "on battery";
    else if (f.status && *f.status != "Charging" && *f.status != "Full" &&
             *f.status != "Not charging")
        r.flagLevel = kWarning, r.flagText = "status " + echoed(*f.status);
    out.readings.push_back(std::move(r));
}

}  // namespace ver2::monitor
