// SPDX-License-Identifier: Apache-2.0
#include "monitor/Hwmon.h"

#include <dirent.h>
#include <fcntl.h>
#include <sensors/error.h>
#include <sensors/sensors.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace ver2::monitor {

std::optional<std::string> readAttribute(const std::string& path) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string s;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[256];  // an attribute is one short line
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n >= 0)
            s.assign(buf, static_cast<std::size_t>(n));
        else
            st.st_mode = 0;
    } else {
        st.st_mode = 0;
    }
    close(fd);
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    s = s.substr(0, s.find('\n'));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

bool plausible(double v, Unit unit) {
    if (!std::isfinite(v)) return false;
    switch (unit) {
        case Unit::Rpm:
            return v >= 0 && v <= 100000;
        case Unit::Volt:
            return std::fabs(v) <= 1000;
        case Unit::Celsius:
            return v >= -273.15 && v <= 2000;
        case Unit::Percent:
            return v >= 0 && v <= 100;
        case Unit::None:
            break;
    }
    return true;
}

namespace {

std::optional<double> readNumber(const std::string& p) {
    const auto s = readAttribute(p);
    if (!s || s->empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(s->c_str(), &end);
    if (end == s->c_str()) return std::nullopt;
    return d;
}

bool isSet(const std::string& p) {
    return readNumber(p).value_or(0) != 0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    return lower(a) == lower(b);
}

bool containsAny(const std::string& text, const std::vector<std::string>& words) {
    const std::string l = lower(text);
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return l.find(w) != std::string::npos; });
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

// What a libsensors subfeature means to the monitor. One table for the three kinds of
// features it watches; subfeatures not listed (averages, lowest/highest, pulses, dividers,
// offsets, low temperature limits) are not used.
enum class Role {
    Input,
    Min,
    Max,
    LowCrit,
    Crit,
    Emergency,
    MaxHyst,
    CritHyst,
    Alarm,
    CritAlarm,
    Fault,
    Beep
};
constexpr std::pair<sensors_subfeature_type, Role> kRoles[] = {
    {SENSORS_SUBFEATURE_IN_INPUT, Role::Input},
    {SENSORS_SUBFEATURE_IN_MIN, Role::Min},
    {SENSORS_SUBFEATURE_IN_MAX, Role::Max},
    {SENSORS_SUBFEATURE_IN_LCRIT, Role::LowCrit},
    {SENSORS_SUBFEATURE_IN_CRIT, Role::Crit},
    {SENSORS_SUBFEATURE_IN_ALARM, Role::Alarm},
    {SENSORS_SUBFEATURE_IN_MIN_ALARM, Role::Alarm},
    {SENSORS_SUBFEATURE_IN_MAX_ALARM, Role::Alarm},
    {SENSORS_SUBFEATURE_IN_LCRIT_ALARM, Role::CritAlarm},
    {SENSORS_SUBFEATURE_IN_CRIT_ALARM, Role::CritAlarm},
    {SENSORS_SUBFEATURE_IN_BEEP, Role::Beep},
    {SENSORS_SUBFEATURE_FAN_INPUT, Role::Input},
    {SENSORS_SUBFEATURE_FAN_MIN, Role::Min},
    {SENSORS_SUBFEATURE_FAN_MAX, Role::Max},
    {SENSORS_SUBFEATURE_FAN_ALARM, Role::Alarm},
    {SENSORS_SUBFEATURE_FAN_MIN_ALARM, Role::Alarm},
    {SENSORS_SUBFEATURE_FAN_FAULT, Role::Fault},
    {SENSORS_SUBFEATURE_FAN_BEEP, Role::Beep},
    {SENSORS_SUBFEATURE_TEMP_INPUT, Role::Input},
    {SENSORS_SUBFEATURE_TEMP_MAX, Role::Max},
    {SENSORS_SUBFEATURE_TEMP_MAX_HYST, Role::MaxHyst},
    {SENSORS_SUBFEATURE_TEMP_CRIT, Role::Crit},
    {SENSORS_SUBFEATURE_TEMP_CRIT_HYST, Role::CritHyst},
    {SENSORS_SUBFEATURE_TEMP_EMERGENCY, Role::Emergency},
    {SENSORS_SUBFEATURE_TEMP_ALARM, Role::Alarm},
    {SENSORS_SUBFEATURE_TEMP_MAX_ALARM, Role::Alarm},
    {SENSORS_SUBFEATURE_TEMP_CRIT_ALARM, Role::CritAlarm},
    {SENSORS_SUBFEATURE_TEMP_EMERGENCY_ALARM, Role::CritAlarm},
    {SENSORS_SUBFEATURE_TEMP_FAULT, Role::Fault},
    {SENSORS_SUBFEATURE_TEMP_BEEP, Role::Beep},  // whether the chip beeps: not a verdict
};

// The subfeatures of one feature, read and sorted by role. A value that cannot be read, or
// that is not a possible reading (NaN, a divide by zero in a `compute` line, 2^63), is absent.
struct Subfeatures {
    std::map<Role, double> values;
    bool hasInput = false;  // the chip has an input for the feature, readable or not
    std::optional<double> get(Role r) const {
        const auto it = values.find(r);
        return it == values.end() ? std::nullopt : std::optional<double>(it->second);
    }
    bool set(Role r) const { return get(r).value_or(0) != 0; }
};

Subfeatures readSubfeatures(const sensors_chip_name* chip, const sensors_feature* feature,
                            Unit unit) {
    Subfeatures s;
    int nr = 0;
    while (const sensors_subfeature* sf = sensors_get_all_subfeatures(chip, feature, &nr)) {
        const auto it = std::find_if(std::begin(kRoles), std::end(kRoles),
                                     [sf](const auto& r) { return r.first == sf->type; });
        if (it == std::end(kRoles) || it->second == Role::Beep) continue;
        if (it->second == Role::Input) s.hasInput = true;
        if (!(sf->flags & SENSORS_MODE_R)) continue;
        double v = 0;
        if (sensors_get_value(chip, sf->number, &v) != 0) continue;
        const bool flag = it->second >= Role::Alarm;
        if (flag ? !std::isfinite(v) : !plausible(v, unit)) continue;
        s.values[it->second] = v;
    }
    return s;
}

// The chip's limits for one sensor and whether its alarm files are to be believed.
struct ChipLimits {
    Limits limits;
    bool alarmTrusted = true, critAlarmTrusted = true;
};

// Voltages and fans: a limit of 0 is "not set", for that limit alone. Both limits present
// with the minimum not below the maximum (both 0, or swapped) are limits the driver never
// programmed; the chip's alarm then only reflects those and is not believed either.
ChipLimits rangeLimits(const Subfeatures& s, bool volts) {
    ChipLimits c;
    auto min = s.get(Role::Min), max = s.get(Role::Max);
    c.alarmTrusted = !(min && max && *min >= *max);
    if (min && *min == 0) min.reset();
    if (max && *max == 0) max.reset();
    if (min && max && *min >= *max) min.reset(), max.reset();
    if (!volts) {  // a fan's maximum is no failure, and a minimum below 0 cannot be
        if (min && *min > 0) c.limits.failBelow = *min;
        return c;
    }
    if (!min) min = s.get(Role::LowCrit);
    if (!max) max = s.get(Role::Crit);
    if (min && max && *min >= *max) min.reset(), max.reset();
    c.limits.failBelow = min, c.limits.failAbove = max;
    return c;
}

ChipLimits tempLimits(const Subfeatures& s) {
    ChipLimits c;
    auto max = s.get(Role::Max), crit = s.get(Role::Crit);
    if (!crit) crit = s.get(Role::Emergency);
    if (max && *max <= 0) max.reset(), c.alarmTrusted = false;
    if (crit && *crit <= 0) crit.reset(), c.critAlarmTrusted = false;
    if (max && crit && *max > *crit) max.reset();
    c.limits.warnAbove = max, c.limits.failAbove = crit;
    // The chip's own hysteresis, when it is a sensible band below its limit.
    const auto band = [](std::optional<double> limit, std::optional<double> hyst) {
        return limit && hyst && *limit - *hyst > 0 && *limit - *hyst <= 20
                   ? std::optional<double>(*limit - *hyst)
                   : std::nullopt;
    };
    c.limits.hysteresis = band(max, s.get(Role::MaxHyst));
    if (!c.limits.hysteresis) c.limits.hysteresis = band(crit, s.get(Role::CritHyst));
    return c;
}

std::string chipName(const sensors_chip_name* chip) {
    char buf[256];
    if (sensors_snprintf_chip_name(buf, sizeof buf, chip) < 0) return chip->prefix;
    return buf;
}

std::vector<std::string>* gParseErrors = nullptr;

void onParseError(const char* err, const char* file, int line) {
    if (!gParseErrors) return;
    gParseErrors->push_back(std::string(file ? file : "") + ":" + std::to_string(line) + ": " +
                            (err ? err : "error"));
}

}  // namespace

struct ChipSource::Chips {
    bool ready = false;
    struct Rule {
        const SensorRule* rule;
        std::set<const sensors_chip_name*> chips;
    };
    std::vector<Rule> rules;  // the config's [sensor] sections, with the chips each matches
    ~Chips() {
        if (ready) sensors_cleanup();
    }
    // The most specific section matching the sensor (a chip's full name over a pattern over
    // "*"), whatever the order in the file; among equals the first.
    const SensorRule* ruleFor(const sensors_chip_name* chip, const std::string& sensor,
                              const std::string& label) const {
        const SensorRule* best = nullptr;
        int bestScore = 0;
        for (const Rule& r : rules)
            if (r.chips.count(chip) &&
                (equalsNoCase(r.rule->sensor, sensor) || equalsNoCase(r.rule->sensor, label)) &&
                chipSpecificity(r.rule->chip) > bestScore)
                best = r.rule, bestScore = chipSpecificity(r.rule->chip);
        return best;
    }
};

ChipSource::ChipSource(const Config& config) : config_(config) {}
ChipSource::~ChipSource() = default;

std::vector<std::string> ChipSource::takeErrors() {
    std::vector<std::string> e;
    e.swap(errors_);
    return e;
}

bool ChipSource::rescanNeeded() {
    // Entries and their links: a chip that comes, goes or re-enumerates changes one of them.
    std::vector<std::string> entries;
    if (DIR* d = opendir("/sys/class/hwmon")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') entries.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(entries.begin(), entries.end());
    std::string listing;
    for (const std::string& e : entries) {
        listing += e + "\n";
        for (const std::string& link :
             {"/sys/class/hwmon/" + e, "/sys/class/hwmon/" + e + "/device"}) {
            char buf[512];
            const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
            if (n > 0) listing.append(buf, static_cast<std::size_t>(n));
            listing += "\n";
        }
    }
    if (chips_ && listing == listing_) return false;
    listing_ = std::move(listing);
    return true;
}

void ChipSource::init() {
    chips_.reset();  // sensors_cleanup() of the previous state
    auto chips = std::make_unique<Chips>();
    std::vector<std::string> problems, parseErrors;
    gParseErrors = &parseErrors;
    sensors_parse_error_wfn = onParseError;
    const auto start = [&](FILE* f, const std::string& name, const std::string& fallback) {
        parseErrors.clear();
        const int rc = sensors_init(f);
        // A parse error is reported through the callback; sensors_init may still return 0.
        if (rc == 0 && parseErrors.empty()) return true;
        if (rc == 0) sensors_cleanup();
        if (parseErrors.empty()) parseErrors.push_back(name + ": " + sensors_strerror(rc));
        for (std::string e : parseErrors) {
            if (e[0] == ':') e = name + e;  // libsensors knows no name for a stream it was given
            problems.push_back(e + "; " + fallback);
        }
        return false;
    };
    bool ok = false;
    if (!config_.sensorsConfig.empty()) {
        // Opened without blocking and only as a regular file, like the sensor files.
        const int fd = open(config_.sensorsConfig.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        const int err = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : 0;
        FILE* f = fd >= 0 && !err && S_ISREG(st.st_mode) ? fdopen(fd, "r") : nullptr;
        if (f) {
            ok = start(f, config_.sensorsConfig, "using the system's sensors configuration");
            std::fclose(f);
        } else {
            if (fd >= 0) close(fd);
            problems.push_back(config_.sensorsConfig + ": " +
                               (err ? std::strerror(err) : "not a regular file") +
                               "; using the system's sensors configuration");
        }
    }
    if (!ok)
        ok = start(nullptr, "/etc/sensors3.conf",
                   "reading the chips without a sensors configuration");
    if (!ok) {
        char empty[1] = {0};
        if (FILE* f = fmemopen(empty, 0, "r")) {
            ok = sensors_init(f) == 0;
            std::fclose(f);
        }
    }
    gParseErrors = nullptr;
    for (std::string& p : problems)
        if (reported_.insert(p).second) errors_.push_back(p);
    if (!ok) {
        chips_ = std::move(chips);
        return;
    }
    chips->ready = true;
    for (const SensorRule& rule : config_.sensors) {
        if (rule.chip == "*") {  // every chip (libsensors parses no bare "*")
            Chips::Rule r{&rule, {}};
            int nr = 0;
            while (const sensors_chip_name* c = sensors_get_detected_chips(nullptr, &nr))
                r.chips.insert(c);
            chips->rules.push_back(std::move(r));
            continue;
        }
        // A bare prefix ("nct6798") means every chip of that driver, as "nct6798-*" does.
        const bool bare = rule.chip != "*" && rule.chip.find('-') == std::string::npos;
        const std::string name = bare ? rule.chip + "-*" : rule.chip;
        sensors_chip_name pattern;
        const bool wellFormed = rule.chip.find_first_not_of(
                                    "abcdefghijklmnopqrstuvwxyz0123456789_-*") == std::string::npos;
        if (!wellFormed || sensors_parse_chip_name(name.c_str(), &pattern) != 0) {
            const std::string e = "[sensor " + rule.chip + "/" + rule.sensor + "]: '" + rule.chip +
                                  "' is not a chip name as in sensors3.conf (nct6798-isa-0290, "
                                  "nct6798-*, *-isa-*); the section is not used";
            if (reported_.insert(e).second) errors_.push_back(e);
            continue;
        }
        Chips::Rule r{&rule, {}};
        int nr = 0;
        while (const sensors_chip_name* c = sensors_get_detected_chips(&pattern, &nr))
            r.chips.insert(c);
        sensors_free_chip_name(&pattern);
        chips->rules.push_back(std::move(r));
    }
    chips_ = std::move(chips);
}

void ChipSource::collect(Snapshot& out) {
    if (rescanNeeded()) init();
    found_.clear();
    std::map<std::string, std::string> present;  // chip id -> prefix
    std::map<std::string, std::set<int>> fed;
    std::set<int> fedNow;

    struct Found {
        const sensors_chip_name* chip;
        std::string name;
    };
    std::vector<Found> chips;
    int nr = 0;
    if (chips_->ready)
        while (const sensors_chip_name* c = sensors_get_detected_chips(nullptr, &nr))
            chips.push_back({c, chipName(c)});
    std::sort(chips.begin(), chips.end(), [](const Found& a, const Found& b) {
        if (a.name != b.name) return a.name < b.name;
        return std::strcmp(a.chip->path, b.chip->path) < 0;  // hwmon0 before hwmon1
    });

    for (const Found& f : chips) {
        const auto same = std::count_if(chips.begin(), chips.end(),
                                        [&f](const Found& o) { return o.name == f.name; });
        // Two chips of one name (two acpitz zones without a device) are told apart by their
        // hwmon entry, so that each keeps its own state.
        const std::string id =
            same > 1 ? f.name + "@" + fs::path(f.chip->path).filename().string() : f.name;
        present[id] = f.chip->prefix;
        found_.push_back(same > 1 ? f.name + " (" + id.substr(f.name.size() + 1) + ")" : f.name);
        auto& items = fed[id];

        int fnr = 0;
        while (const sensors_feature* feature = sensors_get_features(f.chip, &fnr)) {
            if (feature->type != SENSORS_FEATURE_FAN && feature->type != SENSORS_FEATURE_IN &&
                feature->type != SENSORS_FEATURE_TEMP)
                continue;
            const std::string sensor = feature->name;
            char* rawLabel = sensors_get_label(f.chip, feature);
            std::string label = rawLabel ? rawLabel : sensor;
            std::free(rawLabel);
            if (label == sensor) label.clear();  // no label: libsensors gives the feature name
            const SensorRule* rule = chips_->ruleFor(f.chip, sensor, label);
            if ((rule && rule->ignore) || config_.ignored(sensor, label)) continue;
            const std::string number = sensor.substr(sensor.find_first_of("0123456789"));

            Reading r;
            r.id = id + "/" + sensor;
            ChipLimits chip;
            Subfeatures s;
            int alarmLevel = kFailure;
            if (feature->type == SENSORS_FEATURE_FAN) {
                r.item = Item::Fans, r.unit = Unit::Rpm;
                r.name = label.empty() ? "Fan " + number : label;
                s = readSubfeatures(f.chip, feature, r.unit);
                chip = rangeLimits(s, false);
            } else if (feature->type == SENSORS_FEATURE_IN) {
                const bool battery = containsAny(label, config_.cmosLabels);
                r.item = battery ? Item::CmosBattery : Item::Voltage;
                r.unit = Unit::Volt;
                r.name = battery ? "CMOS battery" : "Voltage " + (label.empty() ? number : label);
                s = readSubfeatures(f.chip, feature, r.unit);
                chip = rangeLimits(s, true);
                if (battery) chip.limits.failAbove.reset();
            } else {
                const bool disk = containsAny(f.chip->prefix, config_.diskChips);
                r.item = disk ? Item::HardDisk : Item::Temperature;
                r.unit = Unit::Celsius;
                r.name = (label.empty() ? (disk ? "Disk " : "Sensor ") + number : label) +
                         " temperature";
                s = readSubfeatures(f.chip, feature, r.unit);
                chip = tempLimits(s);
                alarmLevel = kWarning;
            }
            if (!s.hasInput) continue;
            if (rule && rule->label) r.name = *rule->label;
            r.limits = merge(rule, chip.limits, config_.defaults[int(r.item)]);
            r.value = s.get(Role::Input);
            r.unreadable = !r.value;

            if (s.set(Role::Fault)) {
                r.flagLevel = kFailure, r.flagText = "sensor fault";
            } else if (s.set(Role::CritAlarm) && chip.critAlarmTrusted) {
                r.flagLevel = kFailure, r.flagText = "chip alarm";
            } else if (s.set(Role::Alarm) && chip.alarmTrusted) {
                r.flagLevel = alarmLevel, r.flagText = "chip alarm";
            }
            if (r.item == Item::Fans && r.value) {
                if (*r.value > 0) {
                    spinning_.insert(r.id);
                } else if (spinning_.count(r.id)) {
                    // It turned before: a fan that stops has failed, minimum or not.
                    if (r.flagLevel < kFailure) r.flagLevel = kFailure, r.flagText = "stopped";
                } else if (r.flagLevel == kOk && !(r.limits.failBelow > 0.0) &&
                           !(r.limits.warnBelow > 0.0)) {
                    continue;  // 0 rpm, never turned, no minimum: an empty fan header
                }
            }
            items.insert(int(r.item));
            fedNow.insert(int(r.item));
            out.readings.push_back(std::move(r));
        }
    }

    // Chips found before and missing now. A chip of the same driver that is new in this pass
    // takes the place of a missing one (a USB device that re-enumerated at another address).
    std::map<std::string, int> newcomers;
    for (const auto& [id, prefix] : present)
        if (!known_.count(id)) ++newcomers[prefix];
    std::map<std::string, std::string> known = present;
    for (const auto& [id, prefix] : known_) {
        if (present.count(id)) continue;
        if (newcomers[prefix] > 0) {
            --newcomers[prefix];
            fed_.erase(id);
            continue;
        }
        known[id] = prefix;
        // A warning when items it fed are left without any reading (they turn grey).
        bool orphaned = false;
        for (int item : fed_[id]) orphaned = orphaned || !fedNow.count(item);
        const auto at = id.find('@');
        const std::string shown =
            at == std::string::npos ? id : id.substr(0, at) + " (" + id.substr(at + 1) + ")";
        out.notices.push_back({orphaned ? kSymWarning : kSymInfo, "gone chip " + id,
                               "Sensor chip " + shown + " is no longer found"});
    }
    known_ = std::move(known);
    for (auto& [id, items] : fed) fed_[id] = std::move(items);
}

void SysfsSource::collect(Snapshot& out) {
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

void SysfsSource::powerSupply(const std::string& entryName, Snapshot& out,
                              std::set<std::string>& present) {
    const fs::path dir(entryName);
    const std::string type = readAttribute(dir / "type").value_or("");
    if (type != "UPS" && type != "Battery") return;  // mains adapters and USB ports
    // A battery of a wireless mouse or keyboard ("Device"), not one that powers the machine.
    if (readAttribute(dir / "scope").value_or("") == "Device") return;
    std::error_code ec;
    if (fs::exists(dir / "present", ec) && !isSet(dir / "present")) return;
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
    r.limits = merge(rule, {}, config_.defaults[int(Item::Ups)]);
    if (status == "Discharging") r.flagLevel = kWarning, r.flagText = "on battery";
    out.readings.push_back(std::move(r));
}

}  // namespace ver2::monitor
