// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/Smart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>

#include "monitor/sources/Attribute.h"
#include "monitor/sources/ChildProcesses.h"

namespace ver2::monitor {

// Gives one health reading per disk, from the JSON that smartctl prints or that a helper has left
// in files. A pass lists the disks, but asks for new answers only once per smartInterval;
// parseSmart() turns each answer into a reading, which goes into diskCache_ with its time. Every
// pass then serves its readings from that cache, so a disk that gives no verdict keeps its last
// one until it is too old. seenDisks_ remembers the disks that gave a verdict, for the notice when
// one disappears, and report() keeps the log from repeating itself.
std::unique_ptr<Source> makeSmartSource(const SourceSetting& setting) {
    return std::make_unique<SmartSource>(setting.sysfs, setting.config, setting.log);
}

std::chrono::milliseconds SmartSource::deadline() const {
    return std::chrono::seconds(config_.toolTimeout);
}

std::string SmartSource::found() const {
    std::string disks;
    for (const auto& [name, verdict] : diskCache_) disks += (disks.empty() ? "" : ", ") + name;
    if (disks.empty()) disks = "no disk answered";
    if (!config_.smartDir.empty())
        return "SMART (the ver2-smart helper's files in " + config_.smartDir + "): " + disks;
    const auto smartctl = findOnPath("smartctl");
    if (!smartctl) return "SMART: smartctl not found on PATH";
    return "SMART (" + *smartctl + "): " + disks;
}

namespace {

using nlohmann::json;

// A field of the expected type; `problem` names the first one that was not.
struct Fields {
    // Once set it stays, so a caller can fetch several fields and check for trouble once
    // afterwards.
    std::string problem;
    const json* get(const json& parent, const char* key, json::value_t type, const char* path) {
        // A missing key gives null without a problem, since optional fields may be left out; only
        // a value of the wrong type is recorded.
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
        // Tested first because is_number_integer() is also true for unsigned values, and those
        // above LLONG_MAX do not fit: 18446744073709551615 becomes LLONG_MAX instead of turning
        // negative.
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

// An empty result with `problem` untouched means that there is simply no verdict; with `problem`
// set, the answer had an unexpected form and the caller logs it.
std::optional<Reading> parseSmart(const std::string& text, const std::string& disk,
                                  std::string* problem) {
    // With exceptions switched off, bad text gives a discarded value instead of a throw.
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
    if (status && !passed && f.problem.empty()) f.problem = "smart_status.passed is missing";
    // From here on `passed` is not null: each way it could be has set a problem above.
    if (!f.problem.empty()) return unexpected(f.problem);

    Reading r;
    r.item = Item::HardDisk;
    r.id = "disk/" + disk;
    r.name = "Hard disk " + disk;
    // Only a strictly higher level replaces the text, so the first finding of a level wins: with
    // both reallocated and waiting sectors, the one listed first in the table is named.
    const auto verdict = [&r](int level, const std::string& why) {
        if (level > r.flagLevel) r.flagLevel = level, r.flagText = why;
    };
    if (!passed->get<bool>()) verdict(kFailure, "SMART health check failed");
    if (const json* ata =
            f.get(j, "ata_smart_attributes", json::value_t::object, "ata_smart_attributes")) {
        const json* table =
            f.get(*ata, "table", json::value_t::array, "ata_smart_attributes.table");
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
            // One malformed attribute ends the loop, and the check at the end then rejects the
            // whole answer, including findings made so far.
            if (!f.problem.empty()) break;
            const std::string label =
                name ? name->get<std::string>() : std::to_string(id.value_or(0));
            // Only "now" counts, so an attribute that failed in the past gives no failure here. A
            // failing attribute is not also tested for its sector count; otherwise id 5 with raw
            // value 8 gives "8 reallocated sectors".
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
        // The value may exceed 100. Reading *used is valid here, because a missing value counts as
        // 0 and does not reach this branch.
        if (used.value_or(0) >= 100)
            verdict(kWarning, "worn out (" + std::to_string(*used) + " % of its rated life used)");
    }
    if (!f.problem.empty()) return unexpected(f.problem);
    return r;
}

std::vector<std::string> SmartSource::diskNames() const {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(root_) / "block", ec)) {
        const std::string n = e.path().filename().string();
        // Real disks have a device behind them; loop, ram and optical drives are not asked.
        if (!std::filesystem::exists(e.path() / "device") || n.rfind("sr", 0) == 0 ||
            n.rfind("fd", 0) == 0 || n.rfind("loop", 0) == 0 || n.rfind("ram", 0) == 0)
            continue;
        names.push_back(n);
    }
    // collect() looks names up with binary_search, which needs them sorted.
    std::sort(names.begin(), names.end());
    return names;
}

void SmartSource::report(const std::string& key, const std::string& text) {
    // A new key starts with an empty text. A good answer reports "", which clears the entry
    // without logging, so the same problem is logged again if it returns later.
    auto& last = reported_[key];
    if (last == text) return;
    last = text;
    if (log_ && !text.empty()) *log_ << "ver2-monitor: " << text << std::endl;
}

namespace {

// What the SMART helper last wrote for `disk`, as if smartctl had just said it; nothing when
// the file is missing, not a plain file, or older than a stale verdict would be.
ToolResult helperAnswer(const std::string& dir, const std::string& disk,
                        std::chrono::seconds maxAge) {
    // Left as it is on any failure: the empty output makes parseSmart() return nothing and name no
    // problem.
    ToolResult r;
    const std::string path = dir + "/" + disk + ".json";
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from hanging on a FIFO before fstat can reject it.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return r;
    struct stat st {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // File times are wall-clock times, hence CLOCK_REALTIME above rather than the steady clock
    // used elsewhere. A file over 1 MiB is not read.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 20) &&
        now.tv_sec - st.st_mtim.tv_sec <= maxAge.count()) {
        r.started = true, r.exitCode = 0;
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            r.output.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return r;
}

}  // namespace

void SmartSource::collect(Snapshot& out, std::chrono::steady_clock::time_point now) {
    // The queries of this pass share one deadline, so the number of disks does not lengthen it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(config_.toolTimeout);
    std::vector<std::vector<std::string>> batch;

    // From the helper's files when configured, else from smartctl run here.
    const bool helper = !config_.smartDir.empty();
    const auto smartctl = helper ? std::nullopt : findOnPath("smartctl");
    const bool smart = helper || smartctl;
    const std::vector<std::string> names = smart ? diskNames() : std::vector<std::string>();
    // Without a way to ask, names is empty, and every disk seen before would otherwise be reported
    // as gone.
    if (!smart) diskCache_.clear(), seenDisks_.clear();
    const bool smartDue =
        smart && (!lastSmart_ || now - *lastSmart_ >= std::chrono::seconds(config_.smartInterval));
    if (smartDue) {
        lastSmart_ = now;
        // "-n standby": a sleeping disk is not woken; it keeps its last verdict for a while.
        for (const std::string& n : names)
            if (smartctl)
                batch.push_back({*smartctl, "--json", "-n", "standby", "-H", "/dev/" + n});
    }
    std::vector<ToolResult> results = runTools(batch, deadline);
    const auto staleAfter = std::chrono::seconds(config_.smartInterval) * kSmartStaleIntervals;
    // With the helper the batch is empty, so these insertions fill results in the order of names.
    // Either way results[i] belongs to names[i].
    if (helper && smartDue)
        for (std::size_t i = 0; i < names.size(); ++i)
            results.insert(results.begin() + static_cast<long>(i),
                           helperAnswer(config_.smartDir, names[i], staleAfter));

    // In a pass that is not due, results is empty; smartDue in the condition keeps it from being
    // indexed.
    for (std::size_t i = 0; smartDue && i < names.size(); ++i) {
        const std::string& n = names[i];
        std::string problem;
        // A sleeping disk gives neither a reading nor a problem, so it reaches none of the logging
        // branches unless it timed out, and its cache entry keeps the old time.
        if (auto r = parseSmart(results[i].output, n, &problem)) {
            diskCache_[n] = {std::move(*r), now};
            seenDisks_.insert(n);
            report(n, "");
        } else if (!problem.empty()) {
            report(n, (helper ? config_.smartDir + "/" + n + ".json" : "smartctl /dev/" + n) +
                          ": unexpected output (" + echoed(problem) +
                          "); no verdict from this disk");
        } else if (results[i].timedOut) {
            report(n, "smartctl /dev/" + n + ": no answer within " +
                          std::to_string(config_.toolTimeout) + " s; no verdict from this disk");
        }
    }
    for (auto it = diskCache_.begin(); it != diskCache_.end();) {
        const std::string& n = it->first;
        if (!std::binary_search(names.begin(), names.end(), n)) {
            it = diskCache_.erase(it);  // gone: the notice below says so
            continue;
        }
        // A stale verdict is replaced by a notice but stays in the cache, so the notice is
        // repeated each pass until the disk answers or disappears.
        if (now - it->second.when > staleAfter)
            out.notices.push_back(
                {kSymInfo, "smart-stale " + n, it->second.reading.name + ": no current answer"});
        else
            out.readings.push_back(it->second.reading);
        ++it;
    }
    // Names are not removed when a disk goes, so the warning lasts until it is back. A disk that
    // never gave a verdict is not missed.
    for (const std::string& n : seenDisks_)
        if (!std::binary_search(names.begin(), names.end(), n))
            out.notices.push_back(
                {kSymWarning, "smart-gone " + n, "Hard disk " + n + " is no longer found"});
}

}  // namespace ver2::monitor
