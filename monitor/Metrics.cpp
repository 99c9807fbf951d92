// SPDX-License-Identifier: Apache-2.0
#include "monitor/Metrics.h"

#include <array>
#include <cstdio>
#include <ostream>

#ifndef VER2_VERSION
// Used when the build does not define the macro. It must be a string literal, since renderMetrics
// joins it to its neighbours by literal concatenation.
#define VER2_VERSION "unknown"
#endif

namespace ver2::monitor {
namespace {

// Label values of the items, in item order (the config file's section names).
constexpr std::array<const char*, kItemCount> kItemLabels = {
    "fans", "voltage", "cmos_battery", "harddisk", "temperature", "ups"};

// Label values of the message symbols, by symbol digit 1..4.
constexpr std::array<const char*, 4> kSymbolLabels = {"warning", "error", "information",
                                                      "maintenance"};

// Must come before the samples of its family. The help text is written unescaped, so it must hold
// no line break or backslash.
void family(std::string& s, const char* name, const char* help) {
    s += "# HELP ";
    s += name;
    s += ' ';
    s += help;
    s += "\n# TYPE ";
    s += name;
    s += " gauge\n";
}

// The format must take exactly one double. Text beyond 31 characters would be cut; a present-day
// timestamp with three decimals takes 14.
std::string number(double v, const char* format) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::string renderMetrics(const ValuesContent& c, double passTimeSeconds) {
    std::string s;
    s.reserve(1024);
    family(s, "ver2_item_status",
           "Evaluated status of a monitored item as the panel shows it: 1 ok, 2 warning, "
           "3 failure. Items without a source have no series.");
    // An item whose status is unset is left out rather than written as 0, so a missing series
    // means "no source".
    for (int i = 0; i < kItemCount; ++i)
        if (c.status[i])
            s += std::string("ver2_item_status{item=\"") + kItemLabels[i] + "\"} " +
                 std::to_string(*c.status[i]) + "\n";
    // The charge is held in percent: 35 becomes 0.35.
    if (c.charge) {
        family(s, "ver2_ups_charge_ratio", "State of charge of the UPS, 0 to 1.");
        s += "ver2_ups_charge_ratio " + number(*c.charge / 100.0, "%.2f") + "\n";
    }
    // Symbols 1 to 4 map to indexes 0 to 3. Another symbol is not counted, as it would index
    // outside the array.
    std::array<int, 4> counts{};
    for (const Message& m : c.messages)
        if (m.symbol >= 1 && m.symbol <= 4) ++counts[m.symbol - 1];
    family(s, "ver2_messages", "Messages in the values file, by symbol.");
    for (int i = 0; i < 4; ++i)
        s += std::string("ver2_messages{symbol=\"") + kSymbolLabels[i] + "\"} " +
             std::to_string(counts[i]) + "\n";
    family(s, "ver2_last_pass_timestamp_seconds",
           "Time of the monitor's last pass, in seconds since the epoch.");
    s += "ver2_last_pass_timestamp_seconds " + number(passTimeSeconds, "%.3f") + "\n";
    family(s, "ver2_build_info", "Version of ver2-monitor; the value is always 1.");
    s += "ver2_build_info{version=\"" VER2_VERSION "\"} 1\n";
    return s;
}

bool TextfileWriter::write(const std::string& text, std::optional<std::time_t> mtime) {
    const std::string error = replace(text, mtime);
    // Compares with the previous pass, so a lasting failure is printed once and a changed error
    // text again. lastError_ starts empty, which keeps a first success silent.
    if (error != lastError_) {
        if (!error.empty())
            err_ << "ver2-monitor: " << error << std::endl;
        else
            err_ << "ver2-monitor: writing " << file().string() << " again" << std::endl;
    }
    lastError_ = error;
    return error.empty();
}

}  // namespace ver2::monitor
