// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/Chips.h"

#include <dirent.h>
#include <fcntl.h>
#include <sensors/error.h>
#include <sensors/sensors.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "monitor/sources/Attribute.h"
#include "monitor/sources/BoundedReads.h"
#include "platform/common/Ascii.h"

namespace fs = std::filesystem;

namespace ver2::monitor {

namespace {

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
    std::array<std::optional<double>, std::size_t(Role::Beep) + 1> values{};  // by role
    bool hasInput = false;  // the chip has an input for the feature, readable or not
    std::optional<double> get(Role r) const { return values[std::size_t(r)]; }
    bool set(Role r) const { return get(r).value_or(0) != 0; }
};

// How long the chips' limits read in one pass are used before they are read again.
constexpr std::chrono::seconds kLimitsKept{60};

// A sysfs file's text as libsensors reads it: opened as it opens it (a FIFO there waits for a
// writer, as a stuck bus does), at most 128 bytes. Nothing when it cannot be opened or read.
// A sensor's file is kept open by the worker (a label, read once per chip list, is not).
std::optional<std::string> readText(const std::string& path, bool keep = true) {
    return readBytes(path, 0, false, 128, keep);
}

// The number a sysfs file holds ("1500\n", "-5000"), as libsensors' scanf("%lf") takes it.
std::optional<double> numberIn(const std::string& text) {
    const std::size_t at = text.find_first_not_of(" \t\n");
    if (at == std::string::npos) return std::nullopt;
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    if (*begin == '+') ++begin;
    double v = 0;
    const auto [stop, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || stop == begin) return std::nullopt;
    return v;
}

// Whether a subfeature is one the monitor reads.
const std::pair<sensors_subfeature_type, Role>* roleOf(const sensors_subfeature* sf) {
    const auto it = std::find_if(std::begin(kRoles), std::end(kRoles),
                                 [sf](const auto& r) { return r.first == sf->type; });
    if (it == std::end(kRoles) || it->second == Role::Beep || !(sf->flags & SENSORS_MODE_R))
        return nullptr;
    return it;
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

// libsensors keeps one global state. Only one thread uses it at a time: the thread that reads
// the chip list (sensors_init, which opens every chip's name file and may hang with it), or a
// pass that evaluates a `compute` line which is no straight line. The sensor files themselves
// are read by path, without libsensors, so that a hung read holds none of its state.
std::mutex gLibsensors;
bool gReady = false;       // sensors_init succeeded, no sensors_cleanup since
unsigned gGeneration = 0;  // counts the sensors_init calls

const std::string kNone;

// A feature's label: the sensors configuration's, else its label file's; empty for none.
template <class Feature>
const std::string& labelOf(const Feature& f) {
    return f.configLabel ? *f.configLabel : f.fileLabel ? *f.fileLabel : kNone;
}

// The subfeature types whose files are scaled (by 1000 for volts and degrees) and pass
// through the feature's `compute` line; the others (alarms, faults) are read as they are.
double scaleOf(sensors_feature_type type) {
    return type == SENSORS_FEATURE_FAN ? 1 : 1000;
}

}  // namespace

// The chips as one reading of the chip list found them: plain data, used by the passes
// without libsensors.
struct ChipSource::Model {
    struct Sub {
        Role role;
        std::size_t index;  // in the pass's values
        int number;
        std::string name, path;
        bool mapped;  // scaled and passed through the feature's compute line
    };
    struct Feature {
        sensors_feature_type type;
        std::string name;
        std::optional<std::string> configLabel;  // from the sensors configuration
        std::optional<std::string> fileLabel;    // its label file's, once read ("": none)
        bool hasInput = false;                   // readable or not
        std::vector<Sub> subs;
        // The compute line (or the plain scaling) as value = c + k * file, when it is one.
        bool line = true;
        double k = 1, c = 0;
    };
    struct Chip {
        std::string name, prefix, path;
        short busType = 0, busNr = 0;
        int addr = 0;
        const sensors_chip_name* lib = nullptr;  // valid while `generation` is libsensors'
        std::vector<Feature> features;
    };
    std::vector<Chip> chips;
    std::size_t subs = 0;  // subfeatures of all chips
    std::vector<std::string> problems;
    unsigned generation = 0;
    std::string staging;  // a private directory through which compute lines are evaluated
    ~Model() {
        std::error_code ec;
        if (!staging.empty()) fs::remove_all(staging, ec);
    }
    // libsensors' value for `text` in the file of `sub`: the file is put into the staging
    // directory and libsensors reads it there, with the chip's own configuration.
    std::optional<double> staged(const Chip& chip, const Sub& sub, const std::string& text) const {
        if (staging.empty() || !chip.lib) return std::nullopt;
        if (std::FILE* f = std::fopen((staging + "/" + sub.name).c_str(), "w")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
        sensors_chip_name copy = *chip.lib;
        copy.path = const_cast<char*>(staging.c_str());
        double v = 0;
        if (sensors_get_value(&copy, sub.number, &v) != 0) return std::nullopt;
        return v;
    }
};

// A reading of the chip list in its own thread; the pass takes the model once it is done.
struct ChipSource::Build {
    std::mutex m;
    std::condition_variable cv;
    std::shared_ptr<Model> model;
    bool done = false;
};

// A [sensor] section with the chips (indices into the model) it matches.
struct ChipSource::Rule {
    SensorRule rule;  // a copy: a reload replaces the configuration it came from
    std::set<std::size_t> chips;
};

namespace {

// Starts libsensors with `file` (or the system's configuration, or none), as `sensors -c`.
// Called with gLibsensors held.
bool startLibsensors(const std::string& file, std::vector<std::string>& problems) {
    std::vector<std::string> parseErrors;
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
    if (!file.empty()) {
        // Opened without blocking and only as a regular file, like the sensor files.
        const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        const int err = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : 0;
        FILE* f = fd >= 0 && !err && S_ISREG(st.st_mode) ? fdopen(fd, "r") : nullptr;
        if (f) {
            ok = start(f, file, "using the system's sensors configuration");
            std::fclose(f);
        } else {
            if (fd >= 0) close(fd);
            problems.push_back(file + ": " + (err ? std::strerror(err) : "not a regular file") +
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
    return ok;
}

// The feature's compute line as a straight line through three points of the file's value;
// one that is none (or fails) is evaluated by libsensors at every read.
void probeCompute(const ChipSource::Model& model, const ChipSource::Model::Chip& chip,
                  ChipSource::Model::Feature& f) {
    const double scale = scaleOf(f.type);
    f.k = 1 / scale, f.c = 0;
    const auto sub =
        std::find_if(f.subs.begin(), f.subs.end(), [](const auto& s) { return s.mapped; });
    if (sub == f.subs.end() || model.staging.empty()) return;
    const auto y1 = model.staged(chip, *sub, "1000\n"), y2 = model.staged(chip, *sub, "5000\n"),
               y3 = model.staged(chip, *sub, "-3000\n");
    if (!y1 || !y2 || !y3) {
        f.line = false;
        return;
    }
    f.k = (*y2 - *y1) / 4000, f.c = *y1 - f.k * 1000;
    f.line = std::abs(f.c - f.k * 3000 - *y3) <= 1e-9 * (1 + std::abs(*y3));
}

// Reads the chip list through libsensors (in the thread of a Build): chips, features, their
// labels from the configuration and compute lines; no sensor file is opened here.
std::shared_ptr<ChipSource::Model> readChipList(const std::string& sensorsConfig) {
    auto model = std::make_shared<ChipSource::Model>();
    std::lock_guard lib(gLibsensors);
    if (gReady) sensors_cleanup(), gReady = false;
    model->generation = ++gGeneration;
    if (!startLibsensors(sensorsConfig, model->problems)) return model;
    gReady = true;
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    std::string dir = (tmp / "ver2-sensors-XXXXXX").string();
    const int stagingErr = mkdtemp(dir.data()) ? 0 : errno;
    if (!stagingErr) model->staging = dir;
    bool anyLibrary = false;
    int nr = 0;
    while (const sensors_chip_name* c = sensors_get_detected_chips(nullptr, &nr)) {
        ChipSource::Model::Chip chip;
        chip.name = chipName(c), chip.prefix = c->prefix, chip.path = c->path;
        chip.busType = c->bus.type, chip.busNr = c->bus.nr, chip.addr = c->addr, chip.lib = c;
        // A copy of the chip in a directory without label files: libsensors then gives the
        // configuration's label, or the feature's name, and opens no file of the chip.
        sensors_chip_name bare = *c;
        std::string none = model->staging.empty() ? "/nonexistent" : model->staging;
        bare.path = none.data();
        int fnr = 0;
        while (const sensors_feature* feature = sensors_get_features(c, &fnr)) {
            if (feature->type != SENSORS_FEATURE_FAN && feature->type != SENSORS_FEATURE_IN &&
                feature->type != SENSORS_FEATURE_TEMP)
                continue;
            ChipSource::Model::Feature f;
            f.type = feature->type, f.name = feature->name;
            if (char* raw = sensors_get_label(&bare, feature)) {
                if (f.name != raw) f.configLabel = raw;
                std::free(raw);
            }
            int snr = 0;
            while (const sensors_subfeature* sf = sensors_get_all_subfeatures(c, feature, &snr)) {
                const auto it = std::find_if(std::begin(kRoles), std::end(kRoles),
                                             [sf](const auto& r) { return r.first == sf->type; });
                if (it != std::end(kRoles) && it->second == Role::Input) f.hasInput = true;
                if (!roleOf(sf)) continue;
                f.subs.push_back({it->second, model->subs++, sf->number, sf->name,
                                  std::string(c->path) + "/" + sf->name,
                                  (sf->flags & SENSORS_COMPUTE_MAPPING) != 0});
            }
            probeCompute(*model, chip, f);
            anyLibrary = anyLibrary || !f.line;
            chip.features.push_back(std::move(f));
        }
        model->chips.push_back(std::move(chip));
    }
    std::sort(model->chips.begin(), model->chips.end(), [](const auto& a, const auto& b) {
        if (a.name != b.name) return a.name < b.name;
        return a.path < b.path;  // hwmon0 before hwmon1
    });
    if (stagingErr && !model->chips.empty())
        model->problems.push_back("cannot make a directory in " + tmp.string() + " (" +
                                  std::strerror(stagingErr) +
                                  "); compute lines of the sensors configuration are not applied");
    if (!anyLibrary && !model->staging.empty()) {
        fs::remove_all(model->staging, ec);
        model->staging.clear();
    }
    return model;
}

// Whether a chip matches a libsensors chip name (a pattern may leave parts open), as
// libsensors matches the chip statements of its configuration.
bool matches(const sensors_chip_name& pattern, const ChipSource::Model::Chip& chip) {
    return (pattern.prefix == SENSORS_CHIP_NAME_PREFIX_ANY || chip.prefix == pattern.prefix) &&
           (pattern.bus.type == SENSORS_BUS_TYPE_ANY || pattern.bus.type == chip.busType) &&
           (pattern.bus.nr == SENSORS_BUS_NR_ANY || pattern.bus.nr == chip.busNr) &&
           (pattern.addr == SENSORS_CHIP_NAME_ADDR_ANY || pattern.addr == chip.addr);
}

Subfeatures subfeaturesOf(const ChipSource::Model::Feature& f, Unit unit,
                          const ChipSource::Values& values, bool& late) {
    Subfeatures s;
    s.hasInput = f.hasInput;
    for (const auto& sub : f.subs) {
        const ChipSource::ValueRead& read = values[sub.index];
        if (read.late && sub.role == Role::Input) late = true;
        if (!read.value) continue;
        const double v = *read.value;
        const bool flag = sub.role >= Role::Alarm;
        if (flag ? !std::isfinite(v) : !plausible(v, unit)) continue;
        s.values[std::size_t(sub.role)] = v;
    }
    return s;
}

}  // namespace

std::unique_ptr<Source> makeChipSource(const SourceSetting& setting) {
    return std::make_unique<ChipSource>(setting.config);
}

ChipSource::ChipSource(const Config& config) : config_(config), reads_(kSensorReadDeadline) {}

ChipSource::~ChipSource() {
    // A reading of the chip list still under way owns libsensors' state: it is left to it.
    if (build_) return;
    model_.reset();
    // Another source's reading may still hang holding it (a test makes one after another).
    std::unique_lock lib(gLibsensors, std::try_to_lock);
    if (lib && gReady) sensors_cleanup(), gReady = false;
}

std::chrono::milliseconds ChipSource::deadline() const {
    return reads_.limit();  // all reads of a pass together
}

std::string ChipSource::found() const {
    const auto join = [](const std::vector<std::string>& names) {
        std::string s;
        for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
        return s;
    };
    if (!model_ && build_) return "sensor chips: the chip list gave no answer yet";
    std::string line =
        "sensor chips: " + (found_.empty() ? std::string("none found") : join(found_));
    // Read and shown as ok, but nothing checks them: the operator may want to set limits.
    if (!unlimited_.empty()) line += "; voltages without limits: " + join(unlimited_);
    return line;
}

bool ChipSource::present() const {
    return !found_.empty() || (!model_ && build_);
}

void ChipSource::reconfigure() {
    // The [sensor] sections apply at the next pass; the sensors configuration (maybe another
    // file) once libsensors has read it again.
    reinit_ = true;
    rulesDirty_ = true;
    planDirty_ = true;
}

std::vector<std::string> ChipSource::takeErrors() {
    std::vector<std::string> e;
    e.swap(errors_);
    return e;
}

void ChipSource::report(const std::string& problem) {
    if (reported_.insert(problem).second) errors_.push_back(problem);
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
    if (model_ && listing == listing_) return false;
    listing_ = std::move(listing);
    return true;
}

void ChipSource::rescan(Clock::time_point due) {
    if (!build_ && (rescanNeeded() || reinit_)) {
        reinit_ = false;
        build_ = std::make_shared<Build>();
        std::thread([build = build_, file = config_.sensorsConfig] {
            ownFiles();  // a chip's name file may hang
            auto model = readChipList(file);
            std::lock_guard lock(build->m);
            build->model = std::move(model);
            build->done = true;
            build->cv.notify_one();
        }).detach();
    }
    if (!build_) return;
    // The first chip list is waited for within the pass's deadline, a later one for half the
    // time left: meanwhile the chips as read before serve.
    const auto now = Clock::now();
    const auto until = model_ ? now + (due - now) / 2 : due;
    std::unique_lock lock(build_->m);
    if (!build_->cv.wait_until(lock, until, [&] { return build_->done; })) return;
    model_ = std::move(build_->model);
    lock.unlock();
    build_.reset();
    for (const std::string& p : model_->problems) report(p);
    plan_.reset();  // it points into the old chips
    limits_.assign(model_->subs, {});
    limitsRead_.reset();
    rulesDirty_ = true;
}

void ChipSource::matchRules() {
    rulesDirty_ = false;
    planDirty_ = true;
    rules_.clear();
    for (const SensorRule& rule : config_.sensors) {
        Rule r{rule, {}};
        if (rule.chip == "*") {  // every chip (libsensors parses no bare "*")
            for (std::size_t i = 0; i < model_->chips.size(); ++i) r.chips.insert(i);
            rules_.push_back(std::move(r));
            continue;
        }
        // A bare prefix ("nct6798") means every chip of that driver, as "nct6798-*" does.
        const bool bare = rule.chip.find('-') == std::string::npos;
        const std::string name = bare ? rule.chip + "-*" : rule.chip;
        sensors_chip_name pattern;
        const bool wellFormed = rule.chip.find_first_not_of(
                                    "abcdefghijklmnopqrstuvwxyz0123456789_-*") == std::string::npos;
        if (!wellFormed || sensors_parse_chip_name(name.c_str(), &pattern) != 0) {
            report("[sensor " + rule.chip + "/" + rule.sensor + "]: '" + rule.chip +
                   "' is not a chip name as in sensors3.conf (nct6798-isa-0290, nct6798-*, "
                   "*-isa-*); the section is not used");
            continue;
        }
        for (std::size_t i = 0; i < model_->chips.size(); ++i)
            if (matches(pattern, model_->chips[i])) r.chips.insert(i);
        sensors_free_chip_name(&pattern);
        rules_.push_back(std::move(r));
    }
}

const SensorRule* ChipSource::ruleFor(std::size_t chip, const std::string& sensor,
                                      const std::string& label) const {
    // The most specific section matching the sensor (a chip's full name over a pattern over
    // "*"), whatever the order in the file; among equals the first.
    const SensorRule* best = nullptr;
    int bestScore = 0;
    for (const Rule& r : rules_)
        if (r.chips.count(chip) &&
            (ascii::equalNoCase(r.rule.sensor, sensor) ||
             ascii::equalNoCase(r.rule.sensor, label)) &&
            chipSpecificity(r.rule.chip) > bestScore)
            best = &r.rule, bestScore = chipSpecificity(r.rule.chip);
    return best;
}

template <class Feature>
bool ChipSource::ignored(std::size_t chip, const Feature& f, const std::string& label) const {
    const SensorRule* rule = ruleFor(chip, f.name, label);
    return (rule && rule->ignore) || config_.ignored(f.name, label);
}

// The jobs of a pass and what each reads: a sensor file, or (no sub) a feature's label file.
struct ChipSource::Plan {
    struct Target {
        const Model::Chip* chip;
        Model::Feature* feature;
        const Model::Sub* sub;
    };
    std::shared_ptr<std::vector<BoundedReads<std::string>::Job>> jobs =
        std::make_shared<std::vector<BoundedReads<std::string>::Job>>();
    std::vector<Target> targets;
    bool withLimits = false;
};

void ChipSource::makePlan(bool withLimits) {
    // Every file of this pass in one batch for the worker, labels not yet known first; made
    // once and kept while nothing it depends on changes, as a pass reads the same files.
    auto plan = std::make_shared<Plan>();
    plan->withLimits = withLimits;
    for (std::size_t i = 0; i < model_->chips.size(); ++i) {
        Model::Chip& chip = model_->chips[i];
        for (Model::Feature& f : chip.features) {
            const std::string labelFile = chip.path + "/" + f.name + "_label";
            if (!f.configLabel && !f.fileLabel) {
                plan->jobs->push_back(
                    {labelFile, [labelFile] { return readText(labelFile, false); }});
                plan->targets.push_back({&chip, &f, nullptr});
            } else if (ignored(i, f, labelOf(f))) {
                continue;
            }
            for (const Model::Sub& sub : f.subs) {
                if (!withLimits && sub.role != Role::Input && sub.role < Role::Alarm) continue;
                plan->jobs->push_back({sub.path, [path = sub.path] { return readText(path); }});
                plan->targets.push_back({&chip, &f, &sub});
            }
        }
    }
    plan_ = std::move(plan);
    planDirty_ = false;
}

ChipSource::Values ChipSource::readBatch(Clock::time_point due) {
    // A read that hangs costs the batch a moment, is skipped until it returns, and the others
    // are read within the one deadline. The chip's limits change only when someone sets them
    // (`sensors -s`): read with the values once a minute, and kept in between.
    const bool limitsDue = !limitsRead_ || Clock::now() - *limitsRead_ >= kLimitsKept;
    if (planDirty_ || !plan_ || plan_->withLimits != limitsDue) makePlan(limitsDue);
    const Plan& plan = *plan_;
    Values values = limitsDue ? Values(model_->subs) : limits_;  // the limits as last read
    const auto results = reads_.run(plan.jobs, due);
    for (std::size_t i = 0; i < plan.targets.size(); ++i) {
        const Plan::Target& t = plan.targets[i];
        const auto& r = results[i];
        if (!t.sub) {
            // libsensors' rule: the file's bytes but the last (its line end); its name is none.
            if (r.late) continue;  // asked again at the next pass
            std::string label =
                r.value && !r.value->empty() ? r.value->substr(0, r.value->size() - 1) : "";
            if (label == t.feature->name) label.clear();
            t.feature->fileLabel = label;
            planDirty_ = true;
            continue;
        }
        ValueRead& v = values[t.sub->index];
        v = {std::nullopt, r.late};
        if (!r.value) continue;
        const auto x = numberIn(*r.value);
        if (!x || !t.sub->mapped)
            v.value = x;  // alarms and faults as they are
        else if (t.feature->line)
            v.value = t.feature->c + t.feature->k * *x;
        else if (std::unique_lock lib(gLibsensors, std::try_to_lock);
                 lib && gReady && gGeneration == model_->generation)
            v.value = model_->staged(*t.chip, *t.sub, *r.value);
    }
    if (limitsDue) {
        limitsRead_ = Clock::now();
        for (const Plan::Target& t : plan.targets)
            if (t.sub && t.sub->role != Role::Input && t.sub->role < Role::Alarm &&
                !values[t.sub->index].late)
                limits_[t.sub->index] = values[t.sub->index];
    }
    return values;
}

void ChipSource::collect(Snapshot& out, Clock::time_point now) {
    const auto due = passDeadline(now, reads_.limit());
    rescan(due);
    found_.clear();
    unlimited_.clear();
    if (!model_) {
        // The chip list has not come back from libsensors in time (a chip's name file hangs):
        // said in the file, and asked again at the next pass.
        if (build_)
            out.notices.push_back({kSymWarning, "chip list",
                                   "Sensor chips: no answer within " +
                                       std::to_string(reads_.limit().count()) +
                                       " ms while the chip list is read"});
        return;
    }
    if (rulesDirty_) matchRules();
    const Values values = readBatch(due);
    Fed fed;
    readings(out, values, fed);
    vanishedChips(out, fed);
}

void ChipSource::readings(Snapshot& out, const Values& values, Fed& fed) {
    const auto& chips = model_->chips;
    // With several chips a message names the chip its sensor is on.
    std::map<std::string, int> prefixes;
    for (const Model::Chip& c : chips) ++prefixes[c.prefix];
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const Model::Chip& c = chips[i];
        const auto same = std::count_if(chips.begin(), chips.end(),
                                        [&c](const Model::Chip& o) { return o.name == c.name; });
        // Two chips of one name (two acpitz zones without a device) are told apart by their
        // hwmon entry, so that each keeps its own state.
        const std::string id =
            same > 1 ? c.name + "@" + fs::path(c.path).filename().string() : c.name;
        fed.present[id] = c.prefix;
        found_.push_back(same > 1 ? c.name + " (" + id.substr(c.name.size() + 1) + ")" : c.name);
        auto& items = fed.items[id];
        for (const Model::Feature& f : c.features) {
            const std::string& label = labelOf(f);
            if (ignored(i, f, label)) continue;
            const std::string suffix =
                chips.size() > 1 ? " (" + (prefixes[c.prefix] > 1 ? c.name : c.prefix) + ")" : "";
            auto r = reading(i, f, label, id + "/" + f.name, suffix, values);
            if (!r) continue;
            items.insert(int(r->item));
            fed.now.insert(int(r->item));
            out.readings.push_back(std::move(*r));
        }
    }
}

template <class Feature>
std::optional<Reading> ChipSource::reading(std::size_t chipIndex, const Feature& f,
                                           const std::string& label, const std::string& id,
                                           const std::string& suffix, const Values& values) {
    const Model::Chip& c = model_->chips[chipIndex];
    const SensorRule* rule = ruleFor(chipIndex, f.name, label);
    const std::string number = f.name.substr(f.name.find_first_of("0123456789"));
    Reading r;
    r.id = id;
    bool late = false;
    ChipLimits chip;
    Subfeatures s;
    int alarmLevel = kFailure;
    if (f.type == SENSORS_FEATURE_FAN) {
        r.item = Item::Fans, r.unit = Unit::Rpm;
        r.name = label.empty() ? "Fan " + number : label;
        s = subfeaturesOf(f, r.unit, values, late);
        chip = rangeLimits(s, false);
    } else if (f.type == SENSORS_FEATURE_IN) {
        const bool battery = containsAny(label, config_.cmosLabels);
        r.item = battery ? Item::CmosBattery : Item::Voltage;
        r.unit = Unit::Volt;
        r.name = battery ? "CMOS battery" : "Voltage " + (label.empty() ? number : label);
        s = subfeaturesOf(f, r.unit, values, late);
        chip = rangeLimits(s, true);
        if (battery) chip.limits.failAbove.reset();
    } else {
        const bool disk = containsAny(c.prefix, config_.diskChips);
        r.item = disk ? Item::HardDisk : Item::Temperature;
        r.unit = Unit::Celsius;
        r.name = (label.empty() ? (disk ? "Disk " : "Sensor ") + number : label) + " temperature";
        s = subfeaturesOf(f, r.unit, values, late);
        chip = tempLimits(s);
        alarmLevel = kWarning;
    }
    if (!s.hasInput) return std::nullopt;
    r.name += suffix;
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
    if (!judgeFan(r, spinning_)) return std::nullopt;
    return r;
}

void ChipSource::vanishedChips(Snapshot& out, Fed& fed) {
    // Chips found before and missing now. A chip of the same driver that is new in this pass
    // takes the place of a missing one (a USB device that re-enumerated at another address).
    std::map<std::string, int> newcomers;
    for (const auto& [id, prefix] : fed.present)
        if (!known_.count(id)) ++newcomers[prefix];
    std::map<std::string, std::string> known = fed.present;
    for (const auto& [id, prefix] : known_) {
        if (fed.present.count(id)) continue;
        if (newcomers[prefix] > 0) {
            --newcomers[prefix];
            fed_.erase(id);
            continue;
        }
        known[id] = prefix;
        // A warning when items it fed are left without any reading (they turn grey).
        bool orphaned = false;
        for (int item : fed_[id]) orphaned = orphaned || !fed.now.count(item);
        const auto at = id.find('@');
        const std::string shown =
            at == std::string::npos ? id : id.substr(0, at) + " (" + id.substr(at + 1) + ")";
        out.notices.push_back({orphaned ? kSymWarning : kSymInfo, "gone chip " + id,
                               "Sensor chip " + shown + " is no longer found"});
    }
    known_ = std::move(known);
    for (auto& [id, items] : fed.items) fed_[id] = std::move(items);
}

}  // namespace ver2::monitor
