// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one contract of the service's sources. Every pass asks each source of the table in turn:
// first the machine's own (files under /sys, answered at once), then the outside ones (a
// program or a server, each bounded by its deadline). A new kind of source is one class that
// implements Source, in a file of its own, and one row in the table.
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "monitor/Config.h"
#include "monitor/Reading.h"

namespace ver2::monitor {

class Source {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~Source() = default;

    // Adds this pass's readings and notices to `out`; returns by `deadline()` after it started.
    virtual void collect(Snapshot& out, Clock::time_point now) = 0;
    // The longest one collect() may take.
    virtual std::chrono::milliseconds deadline() const = 0;
    // An outside program or server: its answers follow the machine's own, so that a slow tool
    // never holds back a fan failure.
    virtual bool outside() const { return false; }
    // One line for `--once --print`: what the last pass found, or why it found nothing.
    virtual std::string found() const = 0;
    // Whether the last pass found anything to read (a chip, a supply, a disk, a UPS).
    virtual bool present() const = 0;
    // Problems met since the last call (for stderr), each said once.
    virtual std::vector<std::string> takeErrors() { return {}; }
    // The configuration was replaced (a reload): drop whatever was derived from the old one.
    // The source keeps a reference to the service's configuration, which now holds the new.
    virtual void reconfigure() {}
};

// What a source is made from: the configuration (owned by the service, replaced in place by a
// reload), the root of the sysfs tree and where problems with a tool's output go.
struct SourceSetting {
    const Config& config;
    std::string sysfs;
    std::ostream* log = nullptr;
};

struct SourceKind {
    const char* name;
    std::unique_ptr<Source> (*make)(const SourceSetting&);
};

// The sources of a real machine, in the order a pass asks them.
const std::vector<SourceKind>& machineSources();

}  // namespace ver2::monitor
