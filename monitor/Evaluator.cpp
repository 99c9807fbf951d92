// SPDX-License-Identifier: Apache-2.0
#include "monitor/Evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace ver2::monitor {
namespace {

// Turns one snapshot of sensor readings into a status per item, an optional charge and a sorted
// list of messages. For each reading, evaluate passes the limits still held from the last pass to
// valueLevel, which tests the value against the table of checks and hands back the new set. The
// worst reading of an item gives its status and text. Held limits and message ages carry over from
// pass to pass, so snapshots must go through the same Evaluator in time order.
struct Check {
    std::optional<double> Limits::*limit;
    bool below;
    int level;
};
// Failure limits first, so that the worse verdict and its limit are the ones reported.
constexpr Check kChecks[] = {{&Limits::failBelow, true, kFailure},
                             {&Limits::failAbove, false, kFailure},
                             {&Limits::warnBelow, true, kWarning},
                             {&Limits::warnAbove, false, kWarning}};

// Information first, errors last: the panel lists the highest number at the top.
int rank(int symbol) {
    switch (symbol) {
        case kSymError:
            return 3;
        case kSymWarning:
            return 2;
        case kSymMaintenance:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// Other bytes, malformed UTF-8 included, are copied unchanged.
std::string cleanLabel(const std::string& label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < label.size() && static_cast<unsigned char>(label[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(label[i + 1]) <= 0x9F) {
            // Skips the second byte; the loop's own increment skips the first.
            ++i;
            continue;
        }
        out += label[i];
    }
    return out;
}

// Rounding is for display only, as valueLevel compares the full number: 2.796 V against a minimum
// of 2.8 is below it, yet both print as "2.80 V".
std::string formatValue(double v, Unit unit) {
    char buf[64];
    switch (unit) {
        case Unit::Rpm:
            std::snprintf(buf, sizeof buf, "%.0f rpm", v);
            break;
        case Unit::Volt:
            std::snprintf(buf, sizeof buf, "%.2f V", v);
            break;
        case Unit::Celsius:
            std::snprintf(buf, sizeof buf, "%.0f \u00b0C", v);
            break;
        case Unit::Percent:
            std::snprintf(buf, sizeof buf, "%.0f %%", v);
            break;
        case Unit::None:
            std::snprintf(buf, sizeof buf, "%g", v);
            break;
    }
    return buf;
}

// Bit i of `held` stands for kChecks[i]: read as the last pass's state, then overwritten with this
// one's. With warn_above 55, fail_above 65 and hysteresis 2, 66 °C sets bits 1 and 3 and reports
// "critical 65 °C". At 64 the failure holds, since 64 > 65 - 2; at 63 it is released and the
// warning remains. A reading without a value releases all its limits, and `why` is written only
// when a limit is active.
int valueLevel(const Reading& r, unsigned& held, std::string& why) {
    const unsigned previous = held;
    held = 0;
    if (!r.value) return kOk;
    const double v = *r.value;
    double h = r.limits.hysteresis.value_or(0);
    if (!(h > 0)) h = 0;  // also NaN ("off")
    int level = kOk;
    for (unsigned i = 0; i < std::size(kChecks); ++i) {
        const Check& c = kChecks[i];
        const auto& t = r.limits.*c.limit;
        if (!t || std::isnan(*t)) continue;
        const bool wasCrossed = previous & (1u << i);  // release only past the band
        const bool active = c.below ? (v < *t || (wasCrossed && v < *t + h))
                                    : (v > *t || (wasCrossed && v > *t - h));
        if (!active) continue;
        held |= 1u << i;
        // Checked after the bit is set, so that lesser limits are still remembered for their own
        // hysteresis.
        if (level != kOk) continue;  // the first (worst) limit gives the level and the text
        const char* word = c.below                                            ? "minimum"
                           : (c.level == kFailure && r.unit == Unit::Celsius) ? "critical"
                                                                              : "maximum";
        why = std::string(word) + " " + formatValue(*t, r.unit);
        level = c.level;
    }
    return level;
}

ValuesContent Evaluator::evaluate(const Snapshot& snapshot) {
    ++pass_;
    ValuesContent out;
    struct Pending {
        std::string key;
        Message message;
    };
    std::vector<Pending> pending;
    std::map<std::string, unsigned> held;

    for (int item = 0; item < kItemCount; ++item) {
        int worst = 0, bad = 0;
        std::string worstText;
        std::size_t worstLabel = 0;
        for (const Reading& r : snapshot.readings) {
            if (int(r.item) != item) continue;
            const auto prev = held_.find(r.id);
            unsigned mask = prev == held_.end() ? 0 : prev->second;
            std::string why;
            int vl = kOk;
            if (r.unreadable) {
                // Not read this pass: the limits crossed before stay crossed, and the sensor
                // is at least a warning until it can be read again.
                for (unsigned i = 0; i < std::size(kChecks); ++i)
                    if (mask & (1u << i)) vl = std::max(vl, kChecks[i].level);
                vl = std::max(vl, kWarning);
            } else {
                vl = valueLevel(r, mask, why);
            }
            held[r.id] = mask;
            const int level = std::max(vl, r.flagLevel);
            if (level > kOk) ++bad;
            // The charge shown is that of a supply whose state is shown: of the worst, among
            // equals the first in the sources' order that reports one.
            if (r.charge && (level > worst || (level == worst && !out.charge)))
                out.charge = r.value ? std::optional<int>(static_cast<int>(std::lround(*r.value)))
                                     : std::nullopt;
            if (level <= worst) continue;
            worst = level;
            std::string parts;
            const auto add = [&parts](const std::string& p) {
                parts += (parts.empty() ? "" : ", ") + p;
            };
            if (r.flagLevel > kOk) add(r.flagText);
            if (r.unreadable)
                add(r.unreadableText.empty() ? "could not be read" : r.unreadableText);
            if (r.value) add(formatValue(*r.value, r.unit));
            if (vl > kOk && !why.empty()) add(why);
            const std::string name = cleanLabel(r.name);
            worstText = name + ": " + parts;
            worstLabel = name.size();
        }
        if (worst == 0) continue;  // no source: the key is left out and the panel shows grey
        out.status[item] = worst;
        if (worst == kOk) continue;
        if (bad > 1) worstText += " (and " + std::to_string(bad - 1) + " more)";
        const int symbol = worst == kFailure                 ? kSymError
                           : Item(item) == Item::CmosBattery ? kSymMaintenance  // a service job
                                                             : kSymWarning;
        pending.push_back(
            {std::string("item ") + kItemKeys[item], {symbol, worstText, worstLabel}});
    }
    for (const Notice& n : snapshot.notices) pending.push_back({n.key, {n.symbol, n.text}});
    held_ = std::move(held);

    std::map<std::string, long> since;
    std::vector<std::tuple<int, long, std::size_t>> order;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto old = since_.find(pending[i].key);
        const long first = old == since_.end() ? pass_ : old->second;
        since[pending[i].key] = first;
        order.emplace_back(rank(pending[i].message.symbol), first, i);
    }
    since_ = std::move(since);
    std::sort(order.begin(), order.end());
    for (const auto& [r, first, i] : order) out.messages.push_back(pending[i].message);
    return out;
}

}  // namespace ver2::monitor
