// SPDX-License-Identifier: Apache-2.0
#include "monitor/Service.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

#include "monitor/Notify.h"
#include "monitor/Simulation.h"

namespace ver2::monitor {

Service::Service(Options options, Config config, std::ostream& out, std::ostream& err)
    : options_(std::move(options)),
      config_(std::move(config)),
      out_(out),
      err_(err),
      codePage_(std::make_unique<CodePage>(knownCodePage(config_.codepage))),
      sysfs_(options_.sysfs, config_),
      toolSource_(options_.sysfs, config_, &err),
      chips_(config_),
      nut_(config_) {
    if (options_.print) return;
    if (const std::string error = dir_.open(options_.outDir, options_.sharedOut); !error.empty())
        throw std::runtime_error(error);
    dir_.removeLeftovers(kValuesFileName);  // only after the lock: never another run's file
    if (!options_.textfileDir.empty())
        metrics_ = std::make_unique<TextfileWriter>(options_.textfileDir, err_);
}

void Service::reload(Config config) {
    auto codePage = std::make_unique<CodePage>(knownCodePage(config.codepage));
    config_ = std::move(config);  // the sources hold a reference to this same object
    codePage_ = std::move(codePage);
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

}  // namespace

bool Service::pass(Clock::time_point now) {
    if (!started_) started_ = now;
    if (!options_.simulate.empty()) return write(now, collect(now), true);
    // The machine's own sensors first, written at once with the other sources' answers of the
    // last pass, so that a slow smartctl or upsd does not hold back a fan failure; then SMART
    // (all disks together, at most tool_timeout) and NUT, written as soon as they are in.
    Snapshot machine;
    chips_.collect(machine);
    for (const std::string& e : chips_.takeErrors()) err_ << "ver2-monitor: " << e << std::endl;
    sysfs_.collect(machine);
    bool wrote = tools_ && write(now, joined(machine, *tools_), false);
    tools_.emplace();
    toolSource_.collect(*tools_, now);
    nut_.collect(*tools_);
    return write(now, joined(std::move(machine), *tools_), true) || wrote;
}

bool Service::write(Clock::time_point now, const Snapshot& snapshot, bool last) {
    const ValuesContent content = evaluator_.evaluate(snapshot);
    const std::string bytes = render(content, *codePage_);
    if (frozen_) return false;
    const bool stale = isStaleScenario(scenario_);
    if (last) exportMetrics(content, stale);  // every pass, whatever becomes of the values file
    bool due = !lastWrite_ || now - *lastWrite_ >= std::chrono::seconds(config_.refresh);
    if (!options_.print && written_ && dir_.stamp(kValuesFileName) != written_) {
        // Removed, replaced or edited by someone else: the panel must not show that file.
        err_ << "ver2-monitor: " << file().string()
             << " was changed, replaced or removed by another program; writing it again"
             << std::endl;
        written_.reset();  // said once per occurrence
        due = true;
    }
    if (!stale && bytes == lastBytes_ && !due) return false;
    if (!emit(bytes, stale)) return false;
    lastWrite_ = now;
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
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 25 * 60;
        times[1] = times[0];
        utimensat(dir_.fd(), kValuesFileName, times, AT_SYMLINK_NOFOLLOW);
    }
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
    metrics_->write(renderMetrics(content, seconds),
                    backdate ? std::optional<std::time_t>(now.tv_sec) : std::nullopt);
}

std::vector<std::string> Service::sources() const {
    const auto join = [](const std::vector<std::string>& names) {
        std::string s;
        for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
        return s.empty() ? std::string("none found") : s;
    };
    const auto smartctl = findOnPath("smartctl");
    return {"sensor chips: " + join(chips_.found()),
            "power supplies (" + options_.sysfs + "/class/power_supply): " + join(sysfs_.found()),
            "smartctl: " + (smartctl ? *smartctl : std::string("not found on PATH")),
            std::string("NUT: ") + (nut_.present() ? "" : "none found, ") + nut_.found()};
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
