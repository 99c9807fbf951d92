// SPDX-License-Identifier: Apache-2.0
#include "monitor/Config.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "monitor/Nut.h"
#include "platform/common/Ascii.h"
#include "platform/common/CodePage.h"

namespace ver2::monitor {
namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The length of the valid UTF-8 character at s[i], or 0.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;  // overlong
    return n;
}

// Text of a line: valid UTF-8 without control characters other than the tab.
bool isText(const std::string& line) {
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) return false;
        const std::size_t n = utf8Length(line, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

int chipSpecificity(const std::string& chip) {
    if (chip == "*") return 1;
    if (chip.find('*') != std::string::npos || chip.find('-') == std::string::npos) return 2;
    return 3;
}

bool containsAny(const std::string& text, const std::vector<std::string>& words) {
    const std::string l = ascii::lowered(text);
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return l.find(w) != std::string::npos; });
}

std::string echoed(const std::string& value) {
    constexpr std::size_t kMax = 60;  // what fits a terminal line next to FILE:LINE
    std::string out;
    std::size_t i = 0;
    while (i < value.size() && out.size() < kMax) {
        const std::size_t n = utf8Length(value, i);
        const auto c = static_cast<unsigned char>(value[i]);
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += '?';
            ++i;
        } else {
            out.append(value, i, n);
            i += n;
        }
    }
    if (i < value.size()) out += "... (" + std::to_string(value.size()) + " bytes)";
    return out;
}

namespace {

// A setter takes the value text and returns an error text, empty when it was accepted.
using Setter = std::function<std::string(const std::string&)>;

constexpr const char* kEmpty = "no value";

Setter number(std::optional<double>& out) {
    return [&out](const std::string& v) -> std::string {
        if (v.empty()) return kEmpty;
        // "off" is kept as NaN, so that a sensor's own "off" also overrides the chip's limit;
        // no comparison with NaN holds, so the check never fires.
        if (ascii::lowered(v) == "off") return out = std::nan(""), "";
        char* end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        if (end == v.c_str() || *end != '\0' || !std::isfinite(d))
            return "'" + echoed(v) + "' is not a number (or \"off\")";
        out = d;
        return "";
    };
}

Setter seconds(int& out, int lo, int hi) {
    return [&out, lo, hi](const std::string& v) -> std::string {
        if (v.empty()) return kEmpty;
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (*end != '\0' || errno == ERANGE || n < lo || n > hi)
            return "'" + echoed(v) + "' is not a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        out = static_cast<int>(n);
        return "";
    };
}

// A text where empty has a meaning of its own (documented with the key).
Setter text(std::string& out) {
    return [&out](const std::string& v) { return out = v, std::string(); };
}

Setter codePage(std::string& out) {
    return [&out](const std::string& v) -> std::string {
        if (v.empty()) return kEmpty;
        if (!CodePage::isKnown(v))
            return "unknown code page '" + echoed(v) + "' (see iconv --list)";
        out = v;
        return "";
    };
}

// Network UPS Tools' "ups[@host[:port]]"; empty: the first UPS of a local upsd.
Setter upsName(std::string& out) {
    return [&out](const std::string& v) -> std::string {
        if (!v.empty() && !splitUpsName(v))
            return "'" + echoed(v) + "' is no UPS name (ups@host[:port], a port of 1 to 65535)";
        out = v;
        return "";
    };
}

Setter list(std::vector<std::string>& out) {
    return [&out](const std::string& v) {
        out.clear();
        std::stringstream ss(v);
        for (std::string item; std::getline(ss, item, ',');)
            if (!trim(item).empty()) out.push_back(ascii::lowered(trim(item)));
        return std::string();
    };
}

Setter flag(bool& out) {
    return [&out](const std::string& v) -> std::string {
        if (v.empty()) return kEmpty;
        const std::string l = ascii::lowered(v);
        if (l == "yes" || l == "true" || l == "1" || l == "on") return out = true, "";
        if (l == "no" || l == "false" || l == "0" || l == "off") return out = false, "";
        return "'" + echoed(v) + "' is not yes or no";
    };
}

void addLimits(std::map<std::string, Setter>& keys, Limits& l) {
    keys.emplace("warn_below", number(l.warnBelow));
    keys.emplace("fail_below", number(l.failBelow));
    keys.emplace("warn_above", number(l.warnAbove));
    keys.emplace("fail_above", number(l.failAbove));
    keys.emplace("hysteresis", number(l.hysteresis));
}

// Section names of the per-item defaults, in item order.
constexpr std::array<const char*, kItemCount> kItemSections = {
    "fans", "voltage", "cmos_battery", "harddisk", "temperature", "ups"};

// The keys a section accepts, bound to the fields they set; `rule` for a sensor section.
std::map<std::string, Setter> keysOf(const std::string& section, Config& c, SensorRule* rule) {
    std::map<std::string, Setter> keys;
    if (rule) {
        SensorRule& r = *rule;
        addLimits(keys, r.limits);
        keys.emplace("label", [&r](const std::string& v) -> std::string {
            if (v.empty()) return kEmpty;
            return r.label = v, "";
        });
        keys.emplace("ignore", flag(r.ignore));
    } else if (section == "general") {
        keys.emplace("interval", seconds(c.interval, 1, 1200));
        keys.emplace("refresh", seconds(c.refresh, 1, 1200));
        keys.emplace("codepage", codePage(c.codepage));
        keys.emplace("tool_timeout", seconds(c.toolTimeout, 1, 120));
        keys.emplace("sensors_config", text(c.sensorsConfig));
    } else if (section == "prometheus") {
        keys.emplace("textfile_dir", text(c.textfileDir));
    } else if (section == "labels") {
        keys.emplace("cmos_battery", list(c.cmosLabels));
        keys.emplace("harddisk", list(c.diskChips));
        keys.emplace("ignore", list(c.ignore));
    } else {
        for (int i = 0; i < kItemCount; ++i)
            if (section == kItemSections[i]) addLimits(keys, c.defaults[i]);
        if (section == "harddisk") {
            keys.emplace("smart_interval", seconds(c.smartInterval, 10, 86400));
            keys.emplace("smart_dir", text(c.smartDir));
        }
        if (section == "ups") keys.emplace("nut", upsName(c.nut));
    }
    return keys;
}

// Cuts an inline comment: a ';' after a blank. A '#' is part of the value (labels such as
// "CPU #1"); it starts a comment only at the start of a line.
std::string withoutComment(const std::string& value) {
    for (std::size_t i = 1; i < value.size(); ++i)
        if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t'))
            return trim(value.substr(0, i));
    return trim(value);
}

// How closely a rule's chip names a chip: by name with device, by name, or as "*"; 0 when
// it does not name it.
int specificity(const SensorRule& r, const std::string& chipName, const std::string& chipId) {
    if (r.chip != "*" && !ascii::equalNoCase(r.chip, chipId) &&
        !ascii::equalNoCase(r.chip, chipName))
        return 0;
    return ascii::equalNoCase(r.chip, chipId) && chipId != chipName ? 4 : chipSpecificity(r.chip);
}

// Whether the chip pattern `general` also covers the chip (or pattern) `specific`.
bool covers(const std::string& general, const std::string& specific) {
    if (general == "*") return true;
    const std::string pattern =
        general.find('-') == std::string::npos && general.find('*') == std::string::npos
            ? general + "-*"
            : general;
    return fnmatch(pattern.c_str(), specific.c_str(), 0) == 0 ||
           (specific.find('-') == std::string::npos && pattern == specific + "-*");
}

constexpr std::size_t kMaxErrors = 50;  // a binary file must not flood the journal

}  // namespace

std::array<Limits, kItemCount> Config::defaultLimits() {
    std::array<Limits, kItemCount> d{};
    d[int(Item::Fans)].hysteresis = 50;  // rpm
    d[int(Item::Voltage)].hysteresis = 0.05;
    d[int(Item::CmosBattery)] = {2.8, 2.5, {}, {}, 0.05};  // a CR2032 is 3.0 V when fresh
    d[int(Item::HardDisk)] = {{}, {}, 55, 65, 2};          // drive temperatures, °C
    d[int(Item::Temperature)] = {{}, {}, 80, 95, 3};       // °C, when the chip gives none
    d[int(Item::Ups)] = {50, 20, {}, {}, 2};               // charge, %
    return d;
}

const SensorRule* Config::ruleFor(const std::string& chipName, const std::string& chipId,
                                  const std::string& sensor, const std::string& label) const {
    // The most specific chip wins (name@device over name over "*"), whatever the order in the
    // file; the sensor may be named by its sysfs name or its label.
    const SensorRule* best = nullptr;
    int bestScore = 0;
    for (const SensorRule& r : sensors) {
        const int score = specificity(r, chipName, chipId);
        const bool name = ascii::equalNoCase(r.sensor, sensor) ||
                          (!label.empty() && ascii::equalNoCase(r.sensor, label));
        if (score > bestScore && name) best = &r, bestScore = score;
    }
    return best;
}

Limits mergedLimits(const SensorRule* rule, const Limits& chip, const Limits& def) {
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

bool Config::ignored(const std::string& sensor, const std::string& label) const {
    for (const std::string& i : ignore)
        if (i == ascii::lowered(sensor) || (!label.empty() && i == ascii::lowered(label)))
            return true;
    return false;
}

namespace {

// One file's parse, line by line: section headers (a [sensor] header makes or finds its rule
// and warns of overlaps), entries, and the checks over the whole file at its end.
class Parser {
  public:
    explicit Parser(const std::string& file) : file_(file) {}

    Config run(const std::string& text) {
        std::istringstream in(text);
        for (std::string raw; std::getline(in, raw);) {
            ++lineNo_;
            // A byte-order mark, as some Windows editors write it, is not part of the first line.
            if (lineNo_ == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
            if (!isText(raw)) {
                fail("not a line of UTF-8 text (binary or control bytes); ignored");
                continue;
            }
            const std::string line = trim(raw);
            if (line.empty() || line[0] == ';' || line[0] == '#') continue;
            if (line.front() == '[')
                header(withoutComment(line));
            else
                entry(line);
        }
        finish();
        return std::move(c_);
    }

  private:
    void fail(const std::string& what) {
        if (c_.errors.size() < kMaxErrors)
            c_.errors.push_back(file_ + ":" + std::to_string(lineNo_) + ": " + what);
        else
            ++dropped_;
    }

    void header(const std::string& line) {
        rule_ = nullptr;
        if (line.back() != ']') {
            fail("section header without ']'; the lines up to the next section are skipped");
            sectionKnown_ = false, section_ = "?";
            return;
        }
        section_ = ascii::lowered(trim(line.substr(1, line.size() - 2)));
        const auto first = sectionLines_.find(section_);
        if (first != sectionLines_.end())
            fail("[" + echoed(section_) + "] again (first at line " +
                 std::to_string(first->second) + "); its entries are added to the first");
        else
            sectionLines_[section_] = lineNo_;
        if (section_.rfind("sensor ", 0) == 0) {
            sensorHeader(trim(section_.substr(7)));
            return;
        }
        sectionKnown_ = !keysOf(section_, c_, nullptr).empty();
        if (!sectionKnown_)
            fail("unknown section [" + echoed(section_) + "]; the section is skipped");
    }

    // [sensor CHIP/SENSOR]: the rule for it, made at its first header.
    void sensorHeader(const std::string& target) {
        const auto slash = target.rfind('/');
        sectionKnown_ = slash != std::string::npos && slash > 0 && slash + 1 < target.size();
        if (!sectionKnown_) {
            fail("sensor section needs [sensor CHIP/SENSOR]; the section is skipped");
            return;
        }
        const std::string chip = trim(target.substr(0, slash));
        const std::string sensor = trim(target.substr(slash + 1));
        ruleIndex_ = c_.sensors.size();
        for (std::size_t i = 0; i < c_.sensors.size(); ++i)
            if (c_.sensors[i].chip == chip && c_.sensors[i].sensor == sensor) ruleIndex_ = i;
        if (ruleIndex_ == c_.sensors.size()) {
            warnOverlaps(target, chip, sensor);
            SensorRule r;
            r.chip = chip, r.sensor = sensor;
            c_.sensors.push_back(std::move(r));
            ruleLines_[ruleIndex_] = lineNo_;
        }
        section_ = "sensor " + chip + "/" + sensor;
    }

    // Sections of different chips for one sensor, one chip pattern covering the other: the
    // more specific wins for the chips both match, in any order; said, as the overlap is easy
    // to miss.
    void warnOverlaps(const std::string& target, const std::string& chip,
                      const std::string& sensor) {
        for (std::size_t i = 0; i < c_.sensors.size(); ++i) {
            const SensorRule& o = c_.sensors[i];
            if (o.sensor != sensor || o.chip == chip) continue;
            const int mine = chipSpecificity(chip), theirs = chipSpecificity(o.chip);
            const bool overlap = mine < theirs   ? covers(chip, o.chip)
                                 : mine > theirs ? covers(o.chip, chip)
                                                 : covers(chip, o.chip) || covers(o.chip, chip);
            if (!overlap) continue;
            const std::string& specific = mine >= theirs ? chip : o.chip;
            const std::string& winner = mine > theirs ? chip : o.chip;
            fail("[sensor " + echoed(target) + "] and [sensor " + echoed(o.chip + "/" + o.sensor) +
                 "] (line " + std::to_string(ruleLines_[i]) + ") both match " + echoed(sensor) +
                 " of " + echoed(specific) + "; there [sensor " + echoed(winner) + "/" +
                 echoed(sensor) + "] wins" +
                 (mine == theirs ? " (the first one)" : ", the more specific"));
        }
    }

    void entry(const std::string& line) {
        if (section_.empty()) {
            fail("entry before the first section; ignored");
            return;
        }
        if (!sectionKnown_) return;  // already reported with the section header
        if (section_.rfind("sensor ", 0) == 0) rule_ = &c_.sensors[ruleIndex_];
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            fail("expected KEY = VALUE in [" + echoed(section_) + "]; ignored");
            return;
        }
        const std::string key = ascii::lowered(trim(line.substr(0, eq)));
        const std::string value = withoutComment(line.substr(eq + 1));
        auto keys = keysOf(section_, c_, rule_);
        const auto it = keys.find(key);
        if (it == keys.end()) {
            fail("unknown key '" + echoed(key) + "' in [" + echoed(section_) + "]; ignored");
            return;
        }
        if (const std::string err = it->second(value); !err.empty()) {
            fail(key + ": " + err + "; keeping the default");
            return;
        }
        const std::string where = section_ + "\n" + key;
        if (const auto before = keyLines_.find(where); before != keyLines_.end())
            fail(key + " was already set at line " + std::to_string(before->second) +
                 "; this later value is used");
        keyLines_[where] = lineNo_;
    }

    void finish() {
        // A pass less often than the file's rewrite (or than the panel's 20 minutes, the upper
        // bound of refresh) would let a healthy service look stale.
        if (c_.interval > c_.refresh) {
            const auto at = keyLines_.find("general\ninterval");
            lineNo_ = at == keyLines_.end() ? 0 : at->second;
            fail("interval: " + std::to_string(c_.interval) + " s is longer than refresh (" +
                 std::to_string(c_.refresh) +
                 " s), so the file would look stale between passes; keeping the default");
            c_.interval = Config{}.interval;
        }
        if (dropped_)
            c_.errors.push_back(file_ + ": " + std::to_string(dropped_) +
                                " more bad lines not listed");
    }

    const std::string& file_;
    Config c_;
    std::string section_;        // lower case; empty before the first section
    bool sectionKnown_ = false;  // false: its lines are skipped (reported with the header)
    SensorRule* rule_ = nullptr;
    std::size_t ruleIndex_ = 0;
    std::map<std::string, int> sectionLines_;  // section -> line of its first header
    std::map<std::string, int> keyLines_;      // "section\nkey" -> line where it was set
    std::map<std::size_t, int> ruleLines_;     // rule index -> line of its header
    int lineNo_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace

Config parseConfig(const std::string& text, const std::string& file) {
    return Parser(file).run(text);
}

Config loadConfig(const std::string& path) {
    // Opened without blocking and read only as a regular file of bounded size: a FIFO or a
    // device named by mistake must not hang a start or a reload, nor fill the memory.
    const auto refused = [&path](const std::string& why) {
        Config c;
        c.errors.push_back(path + ": " + why + "; using the built-in defaults");
        return c;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refused(std::string("cannot be read (") + std::strerror(errno) + ")");
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return refused("cannot be read (not a regular file)");
    }
    if (st.st_size > static_cast<off_t>(kMaxConfigBytes)) {
        close(fd);
        return refused("cannot be read (" + std::to_string(st.st_size) + " bytes, more than the " +
                       std::to_string(kMaxConfigBytes / 1024) + " KiB a configuration may have)");
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return refused(std::string("cannot be read (") + std::strerror(errno) + ")");
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > kMaxConfigBytes) {  // grew while read
            close(fd);
            return refused("cannot be read (more than the " +
                           std::to_string(kMaxConfigBytes / 1024) +
                           " KiB a configuration may have)");
        }
    }
    close(fd);
    return parseConfig(text, path);
}

}  // namespace ver2::monitor
