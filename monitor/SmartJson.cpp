// SPDX-License-Identifier: Apache-2.0
#include "monitor/SmartJson.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace ver2::monitor {

namespace {

using nlohmann::json;

// A field of the expected type; `problem` names the first one that was not.
struct Fields {
    // Stays set once filled: later mismatches leave it alone, so parseSmart can look up several
    // fields and test it once afterwards.
    std::string problem;
    // Null has two meanings: an absent key, or a parent that is no object, leaves `problem` as it
    // was, while a wrong type fills it. The pointer refers into `parent` and lives no longer than
    // that document.
    const json* get(const json& parent, const char* key, json::value_t type, const char* path) {
        if (!parent.is_object()) return nullptr;
        const auto it = parent.find(key);
        if (it == parent.end()) return nullptr;
        const bool ok = type == json::value_t::number_integer    ? it->is_number_integer()
                        : type == json::value_t::number_unsigned ? it->is_number_unsigned()
                                                                 : it->type() == type;
        if (!ok) {
            if (problem.empty())
                problem = std::string(path) + " is " + it->type_name() + ", not " +
                          json(type).type_name();
            return nullptr;
        }
        return &*it;
    }
    // An integer that fits a long long; larger raw values count as very large.
    std::optional<long long> integer(const json& parent, const char* key, const char* path) {
        if (!parent.is_object() || !parent.contains(key)) return std::nullopt;
        const json& v = parent.at(key);
        // Tested before the signed case because is_number_integer() also holds for unsigned
        // values, and get<long long> would turn one above LLONG_MAX negative. 2^64-1 comes back as
        // LLONG_MAX, so it still counts as > 0.
        if (v.is_number_unsigned())
            return static_cast<long long>(
                std::min<std::uint64_t>(v.get<std::uint64_t>(), std::uint64_t(LLONG_MAX)));
        if (v.is_number_integer()) return v.get<long long>();
        if (problem.empty())
            problem = std::string(path) + " is " + v.type_name() + ", not a whole number";
        return std::nullopt;
    }
};

}  // namespace

// Works in two stages: smart_status must hold a boolean `passed`, then the ATA and NVMe tables may
// raise the level. `problem` is written only for malformed output; on every other return it keeps
// what the caller had in it.
std::optional<Reading> parseSmart(const std::string& text, const std::string& disk,
                                  std::string* problem) {
    // With exceptions turned off, bad input yields a discarded value instead of a throw.
    const auto j = json::parse(text, nullptr, false);
    const auto unexpected = [problem](const std::string& what) -> std::optional<Reading> {
        if (problem) *problem = what;
        return std::nullopt;
    };
    if (j.is_discarded()) {
        // No output at all is a tool that said nothing (killed, not allowed); text that is not
        // JSON is not what smartctl --json writes.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
        return unexpected("output is not JSON");
    }
    if (!j.is_object())
        return unexpected(std::string("output is ") + j.type_name() + ", not object");
    if (!j.contains("smart_status")) return std::nullopt;  // asleep, no permission, no SMART

    Fields f;
    const json* status = f.get(j, "smart_status", json::value_t::object, "smart_status");
    const json* passed =
        status ? f.get(*status, "passed", json::value_t::boolean, "smart_status.passed") : nullptr;
    // No value and no problem recorded means the key is absent. Past the next check `passed` is
    // not null, which the dereference below relies on.
    if (status && !passed && f.problem.empty()) f.problem = "smart_status.passed is missing";
    if (!f.problem.empty()) return unexpected(f.problem);

    Reading r;
    r.item = Item::HardDisk;
    r.id = "disk/" + disk;
    r.name = "Hard disk " + disk;
    // Only a strictly higher level replaces the text. With 8 reallocated and then 2 waiting
    // sectors the reason stays "8 reallocated sectors"; a failing attribute after them takes over.
    const auto verdict = [&r](int level, const std::string& why) {
        if (level > r.flagLevel) r.flagLevel = level, r.flagText = why;
    };
    if (!passed->get<bool>()) verdict(kFailure, "SMART health check failed");
    if (const json* ata =
            f.get(j, "ata_smart_attributes", json::value_t::object, "ata_smart_attributes")) {
        const json* table =
            f.get(*ata, "table", json::value_t::array, "ata_smart_attributes.table");
        // A missing table becomes an empty array, so the loop does not run.
        for (const json& a : table ? *table : json::array()) {
            if (!a.is_object()) {
                f.problem = std::string("an attribute is ") + a.type_name() + ", not object";
                break;
            }
            const auto id = f.integer(a, "id", "attribute id");
            const json* rawObj = f.get(a, "raw", json::value_t::object, "attribute raw");
            const auto raw = rawObj ? f.integer(*rawObj, "value", "attribute raw.value")
                                    : std::optional<long long>();
            const json* name = f.get(a, "name", json::value_t::string, "attribute name");
            const json* failed =
                f.get(a, "when_failed", json::value_t::string, "attribute when_failed");
            // Checked before the values are used; the first malformed attribute ends the loop.
            if (!f.problem.empty()) break;
            const std::string label =
                name ? name->get<std::string>() : std::to_string(id.value_or(0));
            // Any other text, such as "past", is judged by the sector counts alone. An absent id
            // equals neither 5 nor 197, and an absent raw value counts as 0.
            if (failed && failed->get<std::string>() == "now")
                verdict(kFailure, "SMART attribute " + label + " failing");
            else if (const long long count = raw.value_or(0); (id == 5 || id == 197) && count > 0)
                verdict(kWarning,
                        std::to_string(count) + (id == 5 ? " reallocated sectors"
                                                         : " sectors waiting for reallocation"));
        }
    }
    if (const json* log = f.get(j, "nvme_smart_health_information_log", json::value_t::object,
                                "nvme_smart_health_information_log")) {
        const auto critical = f.integer(*log, "critical_warning", "critical_warning");
        const auto used = f.integer(*log, "percentage_used", "percentage_used");
        if (critical.value_or(0) != 0) verdict(kFailure, "NVMe critical warning");
        // `used` holds a number here, since an absent one counts as 0. At 103 the text reads "worn
        // out (103 % of its rated life used)", unless a failure was found before it.
        if (used.value_or(0) >= 100)
            verdict(kWarning, "worn out (" + std::to_string(*used) + " % of its rated life used)");
    }
    // One field of the wrong type drops the whole reading, even when a failure verdict was already
    // reached.
    if (!f.problem.empty()) return unexpected(f.problem);
    // A healthy disk returns a reading too, with flagLevel kOk and no value.
    return r;
}

}  // namespace ver2::monitor
