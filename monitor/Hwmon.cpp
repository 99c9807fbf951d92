#include "monitor/Hwmon.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>

namespace fs = std::filesystem;

namespace ver2::monitor {
namespace {

std::optional<std::string> readText(const fs::path& p) {
    std::ifstream f(p);
    std::string s;
    if (!f || !std::getline(f, s)) return std::nullopt;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

// A sysfs number; unreadable files (a sensor the driver cannot read just now) give nothing.
std::optional<double> readNumber(const fs::path& p) {
    const auto s = readText(p);
    if (!s || s->empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(s->c_str(), &end);
    if (end == s->c_str()) return std::nullopt;
    return d;
}

bool isSet(const fs::path& p) {
    return readNumber(p).value_or(0) != 0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool containsAny(const std::string& text, const std::vector<std::string>& words) {
    const std::string l = lower(text);
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return l.find(w) != std::string::npos; });
}

// The chip's own limits for one sensor, already cleared of values that are plainly bogus.
struct ChipLimits {
    Limits limits;
    bool valid = false;  // at least one usable limit: then the chip's alarm file counts too
};

ChipLimits fanLimits(const fs::path& base) {
    ChipLimits c;
    const auto min = readNumber(base.string() + "_min"), max = readNumber(base.string() + "_max");
    // A minimum of 0 means "not set"; a minimum not below the maximum is a driver default.
    if (min && *min > 0 && !(max && *max > 0 && *min >= *max)) c.limits.failBelow = *min;
    c.valid = c.limits.failBelow.has_value();
    return c;
}

ChipLimits voltageLimits(const fs::path& base, bool battery) {
    ChipLimits c;
    auto min = readNumber(base.string() + "_min"), max = readNumber(base.string() + "_max");
    if (min && max && *min >= *max) min.reset(), max.reset();  // both 0, or swapped
    if (max && *max <= 0) max.reset();
    if (min && *min <= 0) min.reset();
    if (min) c.limits.failBelow = *min / 1000;
    if (max && !battery) c.limits.failAbove = *max / 1000;
    c.valid = c.limits.failBelow || c.limits.failAbove;
    return c;
}

ChipLimits tempLimits(const fs::path& base) {
    ChipLimits c;
    auto max = readNumber(base.string() + "_max"), crit = readNumber(base.string() + "_crit");
    if (max && *max <= 0) max.reset();
    if (crit && *crit <= 0) crit.reset();
    if (max && crit && *max > *crit) max.reset();
    if (max) c.limits.warnAbove = *max / 1000;
    if (crit) c.limits.failAbove = *crit / 1000;
    c.valid = c.limits.warnAbove || c.limits.failAbove;
    return c;
}

// Sensor config over chip over the item's defaults, limit by limit.
Limits merge(const SensorRule* rule, const Limits& chip, const Limits& def) {
    const auto pick = [](std::optional<double> Limits::*f, const SensorRule* r, const Limits& c,
                         const Limits& d) {
        if (r && (r->limits.*f)) return r->limits.*f;
        return (c.*f) ? c.*f : d.*f;
    };
    Limits l;
    for (auto f : {&Limits::warnBelow, &Limits::failBelow, &Limits::warnAbove, &Limits::failAbove,
                   &Limits::hysteresis})
        l.*f = pick(f, rule, chip, def);
    return l;
}

bool overridesLimits(const SensorRule* r) {
    return r && (r->limits.warnBelow || r->limits.failBelow || r->limits.warnAbove ||
                 r->limits.failAbove);
}

// Relative device path below /sys/devices, stable across boots unlike the hwmon number.
std::string devicePath(const fs::path& entry, const fs::path& root) {
    std::error_code ec;
    const fs::path dev = fs::canonical(entry / "device", ec);
    if (ec) return "";
    const fs::path devices = fs::weakly_canonical(root / "devices", ec);
    const fs::path rel = dev.lexically_relative(devices);
    if (!rel.empty() && *rel.begin() != "..") return rel.string();
    return dev.filename().string();
}

std::string described(const std::string& what, const std::string& where) {
    return where.empty() ? what : what + " (" + where + ")";
}

}  // namespace

void SysfsSource::collect(Snapshot& out) {
    std::set<std::string> present;
    std::error_code ec;
    for (const char* cls : {"hwmon", "power_supply"}) {
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(fs::path(root_) / "class" / cls, ec))
            entries.push_back(e.path().string());
        std::sort(entries.begin(), entries.end());  // hwmon0, hwmon1, ... in a stable order
        for (const std::string& e : entries)
            cls[0] == 'h' ? hwmonChip(e, out, present) : powerSupply(e, out, present);
    }
    seen_.insert(present.begin(), present.end());
    for (const std::string& s : seen_)
        if (!present.count(s))
            out.notices.push_back({kSymInfo, "gone " + s, s + " is no longer found"});
}

void SysfsSource::hwmonChip(const std::string& entryName, Snapshot& out,
                            std::set<std::string>& present) {
    const fs::path entry(entryName);
    // Older drivers keep their files in the device directory instead of the hwmon one.
    fs::path dir = entry;
    if (!fs::exists(dir / "name") && fs::exists(dir / "device" / "name")) dir = dir / "device";
    const auto chip = readText(dir / "name");
    if (!chip) return;
    const std::string where = devicePath(entry, root_);
    const std::string chipId = where.empty() ? *chip : *chip + "@" + where;
    present.insert("Sensor chip " + described(*chip, where));

    // "fan2_input", "in0_input", "temp1_input"; sorted by kind, then by number (fan2 < fan10).
    std::vector<std::tuple<int, long, std::string>> sensors;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(dir, ec)) {
        const std::string fname = f.path().filename().string();
        for (int kind = 0; kind < 3; ++kind) {
            const std::string prefix = std::array{"fan", "in", "temp"}[kind];
            const auto digits = fname.size() - prefix.size() - 6;  // 6: "_input"
            if (fname.size() <= prefix.size() + 6 || fname.rfind(prefix, 0) != 0 ||
                fname.compare(fname.size() - 6, 6, "_input") != 0)
                continue;
            const std::string number = fname.substr(prefix.size(), digits);
            if (number.find_first_not_of("0123456789") != std::string::npos) continue;
            sensors.emplace_back(kind, std::stol(number), prefix + number);
        }
    }
    std::sort(sensors.begin(), sensors.end());

    for (const auto& [kind, n, sensor] : sensors) {
        const fs::path base = dir / sensor;
        const auto raw = readNumber(base.string() + "_input");
        if (!raw) continue;  // a reading that cannot be had is left out, never taken as 0
        const std::string label = readText(base.string() + "_label").value_or("");
        const SensorRule* rule = config_.ruleFor(*chip, chipId, sensor, label);
        if ((rule && rule->ignore) || config_.ignored(sensor, label)) continue;
        const std::string number = sensor.substr(sensor.find_first_of("0123456789"));

        Reading r;
        r.id = chipId + "/" + sensor;
        ChipLimits chipLimits;
        int alarmLevel = kFailure;
        if (sensor[0] == 'f') {
            r.item = Item::Fans, r.unit = Unit::Rpm, r.value = *raw;
            r.name = label.empty() ? "Fan " + number : label;
            chipLimits = fanLimits(base);
        } else if (sensor[0] == 'i') {
            const bool battery = containsAny(label, config_.cmosLabels);
            r.item = battery ? Item::CmosBattery : Item::Voltage;
            r.unit = Unit::Volt, r.value = *raw / 1000;
            r.name = battery ? "CMOS battery" : "Voltage " + (label.empty() ? number : label);
            chipLimits = voltageLimits(base, battery);
        } else {
            const bool disk = containsAny(*chip, config_.diskChips);
            r.item = disk ? Item::HardDisk : Item::Temperature;
            r.unit = Unit::Celsius, r.value = *raw / 1000;
            r.name =
                (label.empty() ? (disk ? "Disk " : "Sensor ") + number : label) + " temperature";
            chipLimits = tempLimits(base);
            alarmLevel = kWarning;
        }
        if (rule && rule->label) r.name = *rule->label;
        r.limits = merge(rule, chipLimits.limits, config_.defaults[int(r.item)]);

        if (isSet(base.string() + "_fault")) {
            r.flagLevel = kFailure, r.flagText = "sensor fault";
        } else if (chipLimits.valid && !overridesLimits(rule) && isSet(base.string() + "_alarm")) {
            // The chip's alarm follows its own limits; with those overridden it says nothing.
            r.flagLevel = alarmLevel, r.flagText = "chip alarm";
        }
        // An unconnected fan header reads 0 and has no minimum: not a fan at all.
        if (r.item == Item::Fans && *r.value == 0 && r.flagLevel == kOk &&
            !(r.limits.failBelow > 0.0) && !(r.limits.warnBelow > 0.0))
            continue;
        out.readings.push_back(std::move(r));
    }
}

void SysfsSource::powerSupply(const std::string& entryName, Snapshot& out,
                              std::set<std::string>& present) {
    const fs::path dir(entryName);
    const std::string type = readText(dir / "type").value_or("");
    if (type != "UPS" && type != "Battery") return;  // mains adapters and USB ports
    // A battery of a wireless mouse or keyboard ("Device"), not one that powers the machine.
    if (readText(dir / "scope").value_or("") == "Device") return;
    if (fs::exists(dir / "present") && !isSet(dir / "present")) return;
    const std::string name = dir.filename().string();
    const auto status = readText(dir / "status");
    const auto capacity = readNumber(dir / "capacity");
    if (!status && !capacity) return;
    present.insert((type == "UPS" ? "UPS " : "Battery ") + name);

    const SensorRule* rule = config_.ruleFor("power_supply", "power_supply", name, "");
    if (rule && rule->ignore) return;
    Reading r;
    r.item = Item::Ups, r.unit = Unit::Percent, r.charge = true;
    r.id = "power_supply/" + name;
    r.name = rule && rule->label ? *rule->label : type == "UPS" ? "UPS" : "Battery " + name;
    r.value = capacity;
    r.limits = merge(rule, {}, config_.defaults[int(Item::Ups)]);
    if (status == "Discharging") r.flagLevel = kWarning, r.flagText = "on battery";
    out.readings.push_back(std::move(r));
}

}  // namespace ver2::monitor
