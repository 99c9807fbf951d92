// SPDX-License-Identifier: Apache-2.0
#include "monitor/Service.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "monitor/Notify.h"
#include "monitor/Simulation.h"

namespace ver2::monitor {

Service::Service(Options options, Config config, std::ostream& out, std::ostream& err,
                 const std::vector<SourceKind>& sources)
    : options_(std::move(options)),
      config_(std::move(config)),
      out_(out),
      err_(err),
      codePage_(std::make_unique<CodePage>(knownCodePage(config_.codepage))) {
    if (options_.simulate.empty())
        for (const SourceKind& kind : sources)
            sources_.push_back(kind.make({config_, options_.sysfs, &err_}));
    if (options_.print) return;
    if (const std::string error = dir_.open(options_.outDir, options_.sharedOut); !error.empty())
        throw std::runtime_error(error);
    dir_.removeLeftovers(kValuesFileName);  // only after the lock: never another run's file
    dir_.keepReserve(kValuesFileName);      // for a full file system, made now
    openMetrics();
}

std::filesystem::path Service::textfileDir() const {
    return options_.textfileDir.empty() ? std::filesystem::path(config_.textfileDir)
                                        : options_.textfileDir;
}

void Service::openMetrics() {
    if (options_.print || textfileDir() == metricsDir_) return;
    metricsDir_ = textfileDir();
    if (metrics_ && metricsWritten_) {
        // Moved by a reload: the old file would be exported on as if this service were there
        // until the stale alert fires.
        std::error_code ec;
        std::filesystem::remove(metrics_->file(), ec);
    }
    metricsWritten_ = false;
    metrics_.reset();
    if (!metricsDir_.empty()) metrics_ = std::make_unique<TextfileWriter>(metricsDir_, err_);
}

void Service::reload(Config config) {
    auto codePage = std::make_unique<CodePage>(knownCodePage(config.codepage));
    config_ = std::move(config);  // the sources hold a reference to this same object
    codePage_ = std::move(codePage);
    for (auto& source : sources_) source->reconfigure();
    openMetrics();
    lastBytes_.clear();  // written anew, in the new code page and limits
}

Snapshot Service::collect(Clock::time_point now) {
    std::string name = options_.simulate;
    if (name == "cycle") {
        const auto& names = scenarioNames();
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *started_);
        name = names[(elapsed.count() / std::max(options_.dwell, 1)) % names.size()];
    }
    if (name != scenario_) {
        scenario_ = name, step_ = 0, frozen_ = false;
        if (options_.simulate == "cycle") err_ << "ver2-monitor: scenario " << name << std::endl;
    }
    return simulate(name, step_++);
}

namespace {

Snapshot joined(Snapshot a, const Snapshot& b) {
    a.readings.insert(a.readings.end(), b.readings.begin(), b.readings.end());
    a.notices.insert(a.notices.end(), b.notices.begin(), b.notices.end());
    return a;
}

constexpr const char* kNoSource =
    "No sensor source found: no sensor chip, power supply, disk health or UPS";

}  // namespace

void Service::reportErrors() {
    for (auto& source : sources_)
        for (const std::string& e : source->takeErrors())
            err_ << "ver2-monitor: " << e << std::endl;
}

bool Service::pass(Clock::time_point now) {
    if (!started_) started_ = now;
    if (!options_.simulate.empty()) return write(now, collect(now), true);
    // The machine's own sources first, written at once with the outside sources' answers of
    // the last pass (none in the first), so that a slow smartctl or upsd does not hold back a
    // fan failure; then the outside ones, each within its deadline, written as soon as they
    // are in.
    Snapshot machine;
    for (auto& source : sources_)
        if (!source->outside()) source->collect(machine, now);
    reportErrors();
    // Printed, the pass shows one file: the final one.
    bool wrote = !options_.print && write(now, joined(machine, outside_), false);
    const Snapshot before = std::move(outside_);
    outside_ = {};
    for (auto& source : sources_)
        if (source->outside()) source->collect(outside_, now);
    reportErrors();
    Snapshot all = joined(std::move(machine), outside_);
    const bool none = std::none_of(sources_.begin(), sources_.end(),
                                   [](const auto& source) { return source->present(); });
    if (none) {
        // A grey panel must say why: once on stderr, and as an information in the file.
        all.notices.push_back({kSymInfo, "no source", kNoSource});
        if (!noSourceSaid_) {
            err_ << "ver2-monitor: " << kNoSource << "; the items stay grey" << std::endl;
            for (const std::string& line : sources()) err_ << "ver2-monitor:   " << line << "\n";
            listed_ = true;
        }
    }
    const bool same = !options_.print && !none && !noSourceSaid_ && outside_ == before;
    noSourceSaid_ = none;
    if (same) {
        // The outside sources said what they said before: the file is the one just written
        // (or left), and only the metrics file is renewed with it; whoever follows the
        // pass's content (the Windows Event Log) hears of it as of any final file.
        exportMetrics(content_, isStaleScenario(scenario_));
        if (options_.onContent) options_.onContent(content_);
        return wrote;
    }
    return write(now, all, true) || wrote;
}

bool Service::write(Clock::time_point now, const Snapshot& snapshot, bool last) {
    const ValuesContent& content = content_ = evaluator_.evaluate(snapshot);
    const std::string bytes = render(content, *codePage_);
    if (frozen_) return false;
    const bool stale = isStaleScenario(scenario_);
    if (last) exportMetrics(content, stale);  // every pass, whatever becomes of the values file
    if (last && options_.onContent) options_.onContent(content);
    bool due = !lastWrite_ || now - *lastWrite_ >= std::chrono::seconds(config_.refresh);
    const auto wall = options_.wallClock ? options_.wallClock() : std::chrono::system_clock::now();
    if (lastWrite_ && lastWallWrite_ &&
        wall - *lastWallWrite_ > now - *lastWrite_ + std::chrono::seconds(60)) {
        // The wall clock jumped forward: the file's time, by which the panel judges its age,
        // is older than the service's last write. Written again at once.
        due = true;
    }
    if (!options_.print && dir_.removed()) {
        // The directory was removed (and perhaps made again): the handle writes into nothing.
        const std::string error = dir_.reopen();
        if (error.empty() || error != lastError_)
            err_ << "ver2-monitor: " << options_.outDir.string() << " was removed; "
                 << (error.empty() ? "writing into the new directory"
                                   : error + "; trying again at every pass")
                 << std::endl;
        written_.reset();
        due = true;
        lastError_ = error;
        if (!error.empty()) return false;
    }
    if (!options_.print && written_ && dir_.stamp(kValuesFileName) != written_) {
        // Removed, replaced or edited by someone else: the panel must not show that file.
        err_ << "ver2-monitor: " << file().string()
             << " was changed, replaced or removed by another program; writing it again"
             << std::endl;
        written_.reset();  // said once per occurrence
        due = true;
    }
    if (!stale && bytes == lastBytes_ && !due) return false;
    if (!emit(bytes, stale) && !emitIntoReserve(snapshot)) return false;
    lastWrite_ = now;
    lastWallWrite_ = wall;
    lastBytes_ = stale ? "" : bytes;  // after a stale phase the next content is written anew
    frozen_ = stale;
    return true;
}

bool Service::emit(const std::string& bytes, bool backdate) {
    if (options_.print) {
        out_ << codePage_->toUtf8(bytes) << std::flush;
        return true;
    }
    const std::string error = dir_.write(kValuesFileName, bytes);
    if (!error.empty()) {
        if (error != lastError_) err_ << "ver2-monitor: " << error << std::endl;
        lastError_ = error;
        return false;
    }
    lastError_.clear();
    if (backdate) {
        // Last written 25 minutes ago: the panel's 20-minute stale warning shows at once.
        dir_.setModified(kValuesFileName, std::time(nullptr) - 25 * 60);
    }
    written_ = dir_.stamp(kValuesFileName);
    return true;
}

bool Service::emitIntoReserve(const Snapshot& snapshot) {
    // The file system is full: the reader gets this pass's state once more, with a warning
    // that says why the file will not be renewed, written over the reserve kept for this.
    if (options_.print || !dir_.full()) return false;
    Snapshot full = snapshot;
    full.notices.push_back(
        {kSymWarning, "disk full",
         "No space left for " + file().string() + ": the file is not renewed until there is"});
    const std::string error =
        dir_.writeReserve(kValuesFileName, render(evaluator_.evaluate(full), *codePage_));
    if (!error.empty()) return false;  // said already: the full disk
    written_ = dir_.stamp(kValuesFileName);
    return true;
}

void Service::exportMetrics(const ValuesContent& content, bool backdate) {
    if (!metrics_) return;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The stale demonstration makes the monitor look silent to Prometheus too: 25 minutes old.
    if (backdate) now.tv_sec -= 25 * 60, now.tv_nsec = 0;
    const double seconds = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
    if (metrics_->write(renderMetrics(content, seconds),
                        backdate ? std::optional<std::time_t>(now.tv_sec) : std::nullopt))
        metricsWritten_ = true;
}

std::vector<std::string> Service::sources() const {
    std::vector<std::string> lines;
    for (const auto& source : sources_) lines.push_back(source->found());
    return lines;
}

int Service::run(bool once, const std::function<bool(std::chrono::seconds)>& wait) {
    bool first = true;
    do {
        pass(Clock::now());
        if (first) notifyReady(), first = false;  // systemd: the first file is in place
    } while (!once && !wait(std::chrono::seconds(config_.interval)));
    return lastError_.empty() && !(metrics_ && metrics_->failing()) ? 0 : 1;
}

}  // namespace ver2::monitor
