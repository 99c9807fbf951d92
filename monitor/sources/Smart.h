// SPDX-License-Identifier: Apache-2.0
#pragma once
// Disk health from SMART: smartctl run here (monitor/sources/ChildProcesses.h), only when
// installed, or the files the ver2-smart helper leaves in `smart_dir`.
#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "monitor/SmartJson.h"
#include "monitor/sources/Source.h"

namespace ver2::monitor {

class SmartSource : public Source {
  public:
    // `log` receives problems with a tool's output, each once until it clears.
    SmartSource(std::string sysfsRoot, const Config& config, std::ostream* log = nullptr)
        : root_(std::move(sysfsRoot)), config_(config), log_(log) {}
    // SMART is asked at most every `smartInterval` seconds, measured from `now`. All disks are
    // asked at the same time and together take at most `toolTimeout` seconds.
    void collect(Snapshot& out, Clock::time_point now) override;
    std::chrono::milliseconds deadline() const override;
    bool outside() const override { return true; }
    std::string found() const override;
    bool present() const override { return !diskCache_.empty(); }

  private:
    struct Verdict {
        Reading reading;
        Clock::time_point when;
    };
    std::vector<std::string> diskNames() const;
    void report(const std::string& key, const std::string& text);
    std::string root_;
    const Config& config_;
    std::ostream* log_;
    std::optional<Clock::time_point> lastSmart_;
    std::map<std::string, Verdict> diskCache_;     // last verdict per disk, kept while it sleeps
    std::set<std::string> seenDisks_;              // disks that gave a verdict at some time
    std::map<std::string, std::string> reported_;  // disk -> problem last written to the log
};

std::unique_ptr<Source> makeSmartSource(const SourceSetting& setting);

}  // namespace ver2::monitor
