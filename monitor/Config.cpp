#include "monitor/Config.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace ver2::monitor {
namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    return lower(a) == lower(b);
}

// A setter takes the value text and returns an error text, empty when it was accepted.
using Setter = std::function<std::string(const std::string&)>;

Setter number(std::optional<double>& out) {
    return [&out](const std::string& v) -> std::string {
        // "off" is kept as NaN, so that a sensor's own "off" also overrides the chip's limit;
        // no comparison with NaN holds, so the check never fires.
        if (lower(v) == "off" || v.empty()) return out = std::nan(""), "";
        char* end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        if (end == v.c_str() || *end != '\0' || !std::isfinite(d))
            return "'" + v + "' is not a number (or \"off\")";
        out = d;
        return "";
    };
}

Setter seconds(int& out, int lo, int hi) {
    return [&out, lo, hi](const std::string& v) -> std::string {
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || n < lo || n > hi)
            return "'" + v + "' is not a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        out = static_cast<int>(n);
        return "";
    };
}

Setter text(std::string& out) {
    return [&out](const std::string& v) { return out = v, std::string(); };
}

Setter list(std::vector<std::string>& out) {
    return [&out](const std::string& v) {
        out.clear();
        std::stringstream ss(v);
        for (std::string item; std::getline(ss, item, ',');)
            if (!trim(item).empty()) out.push_back(lower(trim(item)));
        return std::string();
    };
}

Setter flag(bool& out) {
    return [&out](const std::string& v) -> std::string {
        const std::string l = lower(v);
        if (l == "yes" || l == "true" || l == "1" || l == "on") return out = true, "";
        if (l == "no" || l == "false" || l == "0" || l == "off") return out = false, "";
        return "'" + v + "' is not yes or no";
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

// The keys a section accepts, bound to the fields they set.
std::map<std::string, Setter> keysOf(const std::string& section, Config& c) {
    std::map<std::string, Setter> keys;
    if (section == "general") {
        keys.emplace("interval", seconds(c.interval, 1, 3600));
        keys.emplace("refresh", seconds(c.refresh, 1, 1200));
        keys.emplace("codepage", text(c.codepage));
        keys.emplace("tool_timeout", seconds(c.toolTimeout, 1, 120));
        keys.emplace("sensors_config", text(c.sensorsConfig));
    } else if (section == "prometheus") {
        keys.emplace("textfile_dir", text(c.textfileDir));
    } else if (section == "labels") {
        keys.emplace("cmos_battery", list(c.cmosLabels));
        keys.emplace("harddisk", list(c.diskChips));
        keys.emplace("ignore", list(c.ignore));
    } else if (section.rfind("sensor ", 0) == 0) {
        SensorRule& r = c.sensors.back();
        addLimits(keys, r.limits);
        keys.emplace("label", [&r](const std::string& v) { return r.label = v, std::string(); });
        keys.emplace("ignore", flag(r.ignore));
    } else {
        for (int i = 0; i < kItemCount; ++i)
            if (section == kItemSections[i]) addLimits(keys, c.defaults[i]);
        if (section == "harddisk")
            keys.emplace("smart_interval", seconds(c.smartInterval, 10, 86400));
        if (section == "ups") keys.emplace("nut", text(c.nut));
    }
    return keys;
}

// Cuts a trailing comment that starts with ';' or '#' after a blank.
std::string withoutComment(const std::string& value) {
    for (std::size_t i = 1; i < value.size(); ++i)
        if ((value[i] == ';' || value[i] == '#') && (value[i - 1] == ' ' || value[i - 1] == '\t'))
            return trim(value.substr(0, i));
    return trim(value);
}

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
    for (const SensorRule& r : sensors) {
        const bool chip =
            r.chip == "*" || equalsNoCase(r.chip, chipName) || equalsNoCase(r.chip, chipId);
        const bool name =
            equalsNoCase(r.sensor, sensor) || (!label.empty() && equalsNoCase(r.sensor, label));
        if (chip && name) return &r;
    }
    return nullptr;
}

bool Config::ignored(const std::string& sensor, const std::string& label) const {
    for (const std::string& i : ignore)
        if (i == lower(sensor) || (!label.empty() && i == lower(label))) return true;
    return false;
}

Config parseConfig(const std::string& textIn, const std::string& file) {
    Config c;
    std::istringstream in(textIn);
    std::string section;
    bool sectionKnown = false;
    int lineNo = 0;
    const auto fail = [&](const std::string& what) {
        c.errors.push_back(file + ":" + std::to_string(lineNo) + ": " + what);
    };
    for (std::string raw; std::getline(in, raw);) {
        ++lineNo;
        std::string line = trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            line = withoutComment(line);
            if (line.back() != ']') {
                fail("section header without ']'; the lines up to the next section are skipped");
                sectionKnown = false;
                continue;
            }
            section = lower(trim(line.substr(1, line.size() - 2)));
            if (section.rfind("sensor ", 0) == 0) {
                const std::string target = trim(section.substr(7));
                const auto slash = target.rfind('/');
                sectionKnown = slash != std::string::npos && slash > 0 && slash + 1 < target.size();
                if (sectionKnown) {
                    SensorRule rule;
                    rule.chip = target.substr(0, slash), rule.sensor = target.substr(slash + 1);
                    c.sensors.push_back(std::move(rule));
                } else
                    fail("sensor section needs [sensor CHIP/SENSOR]; the section is skipped");
            } else {
                sectionKnown = !keysOf(section, c).empty();
                if (!sectionKnown)
                    fail("unknown section [" + section + "]; the section is skipped");
            }
            continue;
        }
        if (!sectionKnown) continue;  // already reported with the section header
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            fail("expected KEY = VALUE in [" + section + "]; keeping the default");
            continue;
        }
        const std::string key = lower(trim(line.substr(0, eq)));
        const std::string value = withoutComment(line.substr(eq + 1));
        auto keys = keysOf(section, c);
        const auto it = keys.find(key);
        if (it == keys.end()) {
            fail("unknown key '" + key + "' in [" + section + "]; ignored");
            continue;
        }
        if (const std::string err = it->second(value); !err.empty())
            fail(key + ": " + err + "; keeping the default");
    }
    return c;
}

Config loadConfig(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        Config c;
        c.errors.push_back(path + ": cannot be read; using the built-in defaults");
        return c;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return parseConfig(ss.str(), path);
}

}  // namespace ver2::monitor
