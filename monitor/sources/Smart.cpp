// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/Smart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "monitor/sources/Attribute.h"
#include "monitor/sources/ChildProcesses.h"

namespace ver2::monitor {

std::unique_ptr<Source> makeSmartSource(const SourceSetting& setting) {
    return std::make_unique<SmartSource>(setting.sysfs, setting.config, setting.log);
}

std::chrono::milliseconds SmartSource::deadline() const {
    return std::chrono::seconds(config_.toolTimeout);
}

std::string SmartSource::found() const {
    std::string disks;
    // The names come from the cache, so a disk whose verdict has become stale is still listed,
    // while one that has never given a verdict is not.
    for (const auto& [name, verdict] : diskCache_) disks += (disks.empty() ? "" : ", ") + name;
    if (disks.empty()) disks = "no disk answered";
    if (!config_.smartDir.empty())
        return "SMART (the ver2-smart helper's files in " + config_.smartDir + "): " + disks;
    const auto smartctl = findOnPath("smartctl");
    if (!smartctl) return "SMART: smartctl not found on PATH";
    return "SMART (" + *smartctl + "): " + disks;
}

std::vector<std::string> SmartSource::diskNames() const {
    // With the error code given, a missing block directory yields an empty list instead of an
    // exception.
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
    // collect() looks names up with binary_search, which needs this order.
    std::sort(names.begin(), names.end());
    return names;
}

void SmartSource::report(const std::string& key, const std::string& text) {
    // A new key starts with an empty text, so a disk that is fine from the start logs nothing. A
    // problem is logged once and again only when its text changes. The empty text sent after a
    // good answer resets the entry, so the same problem coming back is logged anew.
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
    ToolResult r;
    const std::string path = dir + "/" + disk + ".json";
    // O_NOFOLLOW refuses a symbolic link in place of the file, and O_NONBLOCK keeps the open from
    // hanging on a pipe without a writer. What kind of file it is gets checked on the open
    // descriptor, so it cannot be exchanged in between.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return r;
    struct stat st {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Accepts at most 1 MiB (1 << 20 bytes). The age uses the wall clock because file times do;
    // the steady clock of collect() cannot be compared with them.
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
    // Without a way to ask, the disks are forgotten altogether; otherwise the empty name list
    // would report each one as gone.
    if (!smart) diskCache_.clear(), seenDisks_.clear();
    // The first pass asks at once, later ones after smartInterval seconds. Passes in between serve
    // the cached verdicts.
    const bool smartDue =
        smart && (!lastSmart_ || now - *lastSmart_ >= std::chrono::seconds(config_.smartInterval));
    if (smartDue) {
        // Set before the answers are known, so a failed round also waits for the next interval.
        lastSmart_ = now;
        // "-n standby": a sleeping disk is not woken; it keeps its last verdict for a while.
        for (const std::string& n : names)
            if (smartctl)
                batch.push_back({*smartctl, "--json", "-n", "standby", "-H", "/dev/" + n});
    }
    // The batch is empty when nothing is due or the helper is used. Otherwise it follows the order
    // of names, so that results[i] belongs to names[i].
    std::vector<ToolResult> results = runTools(batch, deadline);
    const auto staleAfter = std::chrono::seconds(config_.smartInterval) * kSmartStaleIntervals;
    // Fills the still empty results in the order of names, which gives the loop below the same
    // pairing as with smartctl.
    if (helper && smartDue)
        for (std::size_t i = 0; i < names.size(); ++i)
            results.insert(results.begin() + static_cast<long>(i),
                           helperAnswer(config_.smartDir, names[i], staleAfter));

    for (std::size_t i = 0; smartDue && i < names.size(); ++i) {
        const std::string& n = names[i];
        std::string problem;
        // Without a verdict the cached entry and its time stay untouched, so the old verdict goes
        // on being shown until it is too old.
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
            // Only the cached verdict goes; the name stays in seenDisks_, which the last loop
            // needs. erase() returns the next entry, hence no step forward here.
            it = diskCache_.erase(it);  // gone: the notice below says so
            continue;
        }
        // An outdated verdict is replaced by a notice but stays cached, so its name remains known
        // and a new answer brings the reading back.
        if (now - it->second.when > staleAfter)
            out.notices.push_back(
                {kSymInfo, "smart-stale " + n, it->second.reading.name + ": no current answer"});
        else
            out.readings.push_back(it->second.reading);
        ++it;
    }
    // Repeated in each pass while the disk is missing, and it stops by itself when the name is
    // back in the list.
    for (const std::string& n : seenDisks_)
        if (!std::binary_search(names.begin(), names.end(), n))
            out.notices.push_back(
                {kSymWarning, "smart-gone " + n, "Hard disk " + n + " is no longer found"});
}

}  // namespace ver2::monitor
