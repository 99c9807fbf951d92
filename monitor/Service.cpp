#include "monitor/Service.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "monitor/Notify.h"
#include "monitor/Simulation.h"

namespace ver2::monitor {

Service::Service(Options options, Config config, std::ostream& out, std::ostream& err)
    : options_(std::move(options)),
      config_(std::move(config)),
      out_(out),
      err_(err),
      codePage_(knownCodePage(config_.codepage)),
      sysfs_(options_.sysfs, config_),
      tools_(options_.sysfs, config_),
      chips_(config_),
      nut_(config_) {
    if (!options_.print) removeLeftovers(file());
    if (!options_.print && !options_.textfileDir.empty())
        metrics_ = std::make_unique<TextfileWriter>(options_.textfileDir, err_);
}

Snapshot Service::collect(Clock::time_point now) {
    if (options_.simulate.empty()) {
        Snapshot s;
        chips_.collect(s);
        for (const std::string& e : chips_.takeErrors()) err_ << "ver2-monitor: " << e << std::endl;
        sysfs_.collect(s);
        tools_.collect(s, now);
        nut_.collect(s);
        return s;
    }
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

bool Service::pass(Clock::time_point now) {
    if (!started_) started_ = now;
    const Snapshot snapshot = collect(now);
    const ValuesContent content = evaluator_.evaluate(snapshot);
    const std::string bytes = render(content, codePage_);
    if (frozen_) return false;
    const bool stale = isStaleScenario(scenario_);
    exportMetrics(content, stale);  // every pass, whatever becomes of the values file
    const bool due = !lastWrite_ || now - *lastWrite_ >= std::chrono::seconds(config_.refresh);
    if (!stale && bytes == lastBytes_ && !due) return false;
    if (!emit(bytes, stale)) return false;
    lastWrite_ = now;
    lastBytes_ = stale ? "" : bytes;  // after a stale phase the next content is written anew
    frozen_ = stale;
    return true;
}

bool Service::emit(const std::string& bytes, bool backdate) {
    if (options_.print) {
        out_ << codePage_.toUtf8(bytes) << std::flush;
        return true;
    }
    const std::string error = writeAtomically(file(), bytes);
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
        utimensat(AT_FDCWD, file().c_str(), times, 0);
    }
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
