// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/Chips.h"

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

#include "monitor/sources/Attribute.h"
#include "monitor/sources/BoundedReads.h"
#include "platform/common/Ascii.h"

namespace fs = std::filesystem;

namespace ver2::monitor {

namespace {

bool containsAny(const std::string& text, const std::vector<std::string>& words) {
    const std::string l = ascii::lowered(text);
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return l.find(w) != std::string::npos; });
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

// The value of one subfeature as this pass read it (in the worker, within its deadline).
using Values = std::map<std::pair<const sensors_chip_name*, int>, BoundedReads<double>::Result>;

// How long the chips' limits read in one pass are used before they are read again.
constexpr std::chrono::seconds kLimitsKept{60};

// An alarm or fault file: "0" or "1". Opened without blocking, as the other attributes.
std::optional<double> readFlag(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    char buf[32];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return std::nullopt;
    buf[n] = 0;
    char* end = nullptr;
    const long v = std::strtol(buf, &end, 10);
    if (end == buf) return std::nullopt;
    return static_cast<double>(v);
}

// Whether a subfeature is one the monitor reads.
const std::pair<sensors_subfeature_type, Role>* roleOf(const sensors_subfeature* sf) {
    const auto it = std::find_if(std::begin(kRoles), std::end(kRoles),
                                 [sf](const auto& r) { return r.first == sf->type; });
    if (it == std::end(kRoles) || it->second == Role::Beep || !(sf->flags & SENSORS_MODE_R))
        return nullptr;
    return it;
}

Subfeatures readSubfeatures(const sensors_chip_name* chip, const sensors_feature* feature,
                            Unit unit, const Values& values, bool& late) {
    Subfeatures s;
    int nr = 0;
    while (const sensors_subfeature* sf = sensors_get_all_subfeatures(chip, feature, &nr)) {
        const auto it = std::find_if(std::begin(kRoles), std::end(kRoles),
                                     [sf](const auto& r) { return r.first == sf->type; });
        if (it != std::end(kRoles) && it->second == Role::Input) s.hasInput = true;
        if (!roleOf(sf)) continue;
        const auto read = values.find({chip, sf->number});
        if (read == values.end()) continue;
        if (read->second.late && it->second == Role::Input) late = true;
        if (!read->second.value) continue;
        const double v = *read->second.value;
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
        SensorRule rule;  // a copy: a reload replaces the configuration it came from
        std::set<const sensors_chip_name*> chips;
    };
    std::vector<Rule> rules;  // the config's [sensor] sections, with the chips each matches
    // Each feature's label, empty where it has none; libsensors opens the label file (or
    // evaluates the configuration) on every call, and neither changes before the next init.
    std::map<std::pair<const sensors_chip_name*, int>, std::string> labels;
    // The limits as last read (all subfeatures of that read; only the limits are used).
    std::map<std::pair<const sensors_chip_name*, int>, BoundedReads<double>::Result> limits;
    std::optional<std::chrono::steady_clock::time_point> limitsRead;
    ~Chips() {
        if (ready) sensors_cleanup();
    }
    const std::string& labelOf(const sensors_chip_name* chip, const sensors_feature* feature) {
        const auto key = std::make_pair(chip, feature->number);
        if (const auto it = labels.find(key); it != labels.end()) return it->second;
        char* raw = sensors_get_label(chip, feature);
        std::string label = raw ? raw : "";
        std::free(raw);
        if (label == feature->name) label.clear();  // no label: libsensors gives the name
        return labels[key] = std::move(label);
    }
    // The most specific section matching the sensor (a chip's full name over a pattern over
    // "*"), whatever the order in the file; among equals the first.
    const SensorRule* ruleFor(const sensors_chip_name* chip, const std::string& sensor,
                              const std::string& label) const {
        const SensorRule* best = nullptr;
        int bestScore = 0;
        for (const Rule& r : rules)
            if (r.chips.count(chip) &&
                (ascii::equalNoCase(r.rule.sensor, sensor) ||
                 ascii::equalNoCase(r.rule.sensor, label)) &&
                chipSpecificity(r.rule.chip) > bestScore)
                best = &r.rule, bestScore = chipSpecificity(r.rule.chip);
        return best;
    }
};

std::unique_ptr<Source> makeChipSource(const SourceSetting& setting) {
    return std::make_unique<ChipSource>(setting.config);
}

ChipSource::ChipSource(const Config& config) : config_(config), reads_(kSensorReadDeadline) {}

ChipSource::~ChipSource() {
    // A read still hanging in its worker uses libsensors' state: it is left in place.
    if (chips_ && reads_.anyStuck()) chips_->ready = false;
}

std::chrono::milliseconds ChipSource::deadline() const {
    return reads_.limit();  // for each read that hangs for the first time; 0 for the others
}

std::string ChipSource::found() const {
    const auto join = [](const std::vector<std::string>& names) {
        std::string s;
        for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
        return s;
    };
    std::string line =
        "sensor chips: " + (found_.empty() ? std::string("none found") : join(found_));
    // Read and shown as ok, but nothing checks them: the operator may want to set limits.
    if (!unlimited_.empty()) line += "; voltages without limits: " + join(unlimited_);
    return line;
}

void ChipSource::reconfigure() {
    // The [sensor] sections and the sensors configuration (maybe another file) are taken
    // anew: libsensors starts again at the next pass.
    reinit_ = true;
}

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
            Chips::Rule r{rule, {}};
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
        Chips::Rule r{rule, {}};
        int nr = 0;
        while (const sensors_chip_name* c = sensors_get_detected_chips(&pattern, &nr))
            r.chips.insert(c);
        sensors_free_chip_name(&pattern);
        chips->rules.push_back(std::move(r));
    }
    chips_ = std::move(chips);
}

void ChipSource::collect(Snapshot& out, Clock::time_point) {
    // While a read that missed its deadline still hangs, libsensors' state stays as it is:
    // that read uses it. A new chip list or configuration is taken once it has returned.
    if (!reads_.anyStuck()) {
        const bool changed = rescanNeeded();
        if (changed || reinit_) init(), reinit_ = false;
    }
    found_.clear();
    unlimited_.clear();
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

    // Every value of this pass in one batch for the worker: a read that hangs costs the pass
    // its deadline once and is then skipped until it returns, and the others are read.
    std::vector<BoundedReads<double>::Job> jobs;
    std::vector<std::pair<const sensors_chip_name*, int>> keys;
    Values values;
    const bool limitsFresh = chips_->limitsRead && Clock::now() - *chips_->limitsRead < kLimitsKept;
    for (const Found& f : chips) {
        int fnr = 0;
        while (const sensors_feature* feature = sensors_get_features(f.chip, &fnr)) {
            if (feature->type != SENSORS_FEATURE_FAN && feature->type != SENSORS_FEATURE_IN &&
                feature->type != SENSORS_FEATURE_TEMP)
                continue;
            const std::string& label = chips_->labelOf(f.chip, feature);
            const SensorRule* rule = chips_->ruleFor(f.chip, feature->name, label);
            if ((rule && rule->ignore) || config_.ignored(feature->name, label)) continue;
            int nr = 0;
            while (const sensors_subfeature* sf =
                       sensors_get_all_subfeatures(f.chip, feature, &nr)) {
                const auto role = roleOf(sf);
                if (!role) continue;
                const sensors_chip_name* chip = f.chip;
                const int number = sf->number;
                const bool limit = role->second != Role::Input && role->second < Role::Alarm;
                if (limit && limitsFresh) {
                    if (const auto it = chips_->limits.find({chip, number});
                        it != chips_->limits.end())
                        values[{chip, number}] = it->second;
                    continue;
                }
                std::string path = std::string(chip->path) + "/" + sf->name;
                if (!(sf->flags & SENSORS_COMPUTE_MAPPING)) {
                    // An alarm or fault flag: no `compute` line applies to it and libsensors
                    // does not scale it, so the file is read directly (without stdio).
                    jobs.push_back({path, [path]() { return readFlag(path); }});
                } else {
                    jobs.push_back({std::move(path), [chip, number]() -> std::optional<double> {
                                        double v = 0;
                                        if (sensors_get_value(chip, number, &v) != 0) return {};
                                        return v;
                                    }});
                }
                keys.emplace_back(chip, number);
            }
        }
    }
    const auto results = reads_.run(std::move(jobs));
    for (std::size_t i = 0; i < keys.size(); ++i) values[keys[i]] = results[i];
    if (!limitsFresh) {
        // The chip's limits change only when someone sets them (`sensors -s`): read with the
        // values once a minute, and kept in between.
        chips_->limitsRead = Clock::now();
        for (const auto& [key, result] : values)
            if (!result.late) chips_->limits[key] = result;
    }
    // With several chips a message names the chip its sensor is on.
    std::map<std::string, int> prefixes;
    for (const Found& f : chips) ++prefixes[f.chip->prefix];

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
            const std::string& label = chips_->labelOf(f.chip, feature);
            const SensorRule* rule = chips_->ruleFor(f.chip, sensor, label);
            if ((rule && rule->ignore) || config_.ignored(sensor, label)) continue;
            const std::string number = sensor.substr(sensor.find_first_of("0123456789"));

            Reading r;
            r.id = id + "/" + sensor;
            bool late = false;
            ChipLimits chip;
            Subfeatures s;
            int alarmLevel = kFailure;
            if (feature->type == SENSORS_FEATURE_FAN) {
                r.item = Item::Fans, r.unit = Unit::Rpm;
                r.name = label.empty() ? "Fan " + number : label;
                s = readSubfeatures(f.chip, feature, r.unit, values, late);
                chip = rangeLimits(s, false);
            } else if (feature->type == SENSORS_FEATURE_IN) {
                const bool battery = containsAny(label, config_.cmosLabels);
                r.item = battery ? Item::CmosBattery : Item::Voltage;
                r.unit = Unit::Volt;
                r.name = battery ? "CMOS battery" : "Voltage " + (label.empty() ? number : label);
                s = readSubfeatures(f.chip, feature, r.unit, values, late);
                chip = rangeLimits(s, true);
                if (battery) chip.limits.failAbove.reset();
            } else {
                const bool disk = containsAny(f.chip->prefix, config_.diskChips);
                r.item = disk ? Item::HardDisk : Item::Temperature;
                r.unit = Unit::Celsius;
                r.name = (label.empty() ? (disk ? "Disk " : "Sensor ") + number : label) +
                         " temperature";
                s = readSubfeatures(f.chip, feature, r.unit, values, late);
                chip = tempLimits(s);
                alarmLevel = kWarning;
            }
            if (!s.hasInput) continue;
            if (chips.size() > 1)
                r.name += " (" + (prefixes[f.chip->prefix] > 1 ? f.name : f.chip->prefix) + ")";
            if (rule && rule->label) r.name = *rule->label;
            r.limits = mergedLimits(rule, chip.limits, config_.defaults[int(r.item)]);
            if (r.item == Item::Voltage && !r.limits.failBelow && !r.limits.failAbove &&
                !r.limits.warnBelow && !r.limits.warnAbove)
                unlimited_.push_back(r.name);
            r.value = s.get(Role::Input);
            r.unreadable = !r.value;
            if (late)
                r.unreadableText = "could not be read (no answer within " +
                                   std::to_string(reads_.limit().count()) + " ms)";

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

}  // namespace ver2::monitor
