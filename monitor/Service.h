// SPDX-License-Identifier: Apache-2.0
#pragma once
// The service loop: collect, evaluate, and replace the values file when its content changed or
// when it is getting old, so that a healthy machine never looks stale to the panel.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "monitor/Config.h"
#include "monitor/Evaluator.h"
#include "monitor/Metrics.h"
#include "monitor/ValuesWriter.h"
#include "monitor/sources/Source.h"

namespace ver2::monitor {

struct Options {
    std::string sysfs = "/sys";
    std::filesystem::path outDir;  // where "MBDiagValues.ini" goes (unused with print)
    bool print = false;            // show the content on stdout instead of writing
    bool sharedOut = false;        // accept an outDir that other users can write to
    std::string simulate;          // a scenario name, "cycle", or empty for the real sources
    int dwell = 30;                // seconds each scenario lasts in the cycle

    // Where "ver2.prom" goes for the node exporter; empty: `[prometheus] textfile_dir`.
    std::filesystem::path textfileDir;
    // The wall clock, which the panel judges the file's age by; a test may stand in for it.
    std::function<std::chrono::system_clock::time_point()> wallClock;
    // Told every pass's evaluated state (the Windows service logs each change in the Event
    // Log); may be empty.
    std::function<void(const ValuesContent&)> onContent;
};

class Service {
  public:
    using Clock = std::chrono::steady_clock;
    // Opens (and locks) the output directory; throws std::runtime_error when it cannot be used.
    // The sources are made from `sources` (the real machine's table unless a test gives one).
    Service(Options options, Config config, std::ostream& out, std::ostream& err,
            const std::vector<SourceKind>& sources = machineSources());

    // Takes a new configuration (a reload) from the next pass on, every key as a start with
    // it would; hysteresis, message ages and what the sources have seen are kept. Throws
    // std::runtime_error for an unknown code page and keeps the old configuration whole.
    void reload(Config config);
    const Config& config() const { return config_; }

    // One pass at `now`; returns true when it wrote (or printed) the file.
    bool pass(Clock::time_point now);
    // Passes every `config.interval` seconds until `wait` says stop (or once).
    int run(bool once, const std::function<bool(std::chrono::seconds)>& wait);

    std::filesystem::path file() const { return options_.outDir / kValuesFileName; }
    const std::string& scenario() const { return scenario_; }
    // One line per kind of source: what the last pass found, or that it found none.
    std::vector<std::string> sources() const;
    // Whether a pass has listed the sources on stderr already (when it found none).
    bool sourcesListed() const { return listed_; }

  private:
    Snapshot collect(Clock::time_point now);  // of a simulated machine
    std::filesystem::path textfileDir() const;
    void openMetrics();
    void reportErrors();
    // Evaluates and writes when the content changed or is due; true when it wrote. `last`: the
    // pass's final write, which also renews the metrics file.
    bool write(Clock::time_point now, const Snapshot& snapshot, bool last);
    bool emit(const std::string& bytes, bool backdate);
    bool emitIntoReserve(const Snapshot& snapshot);
    void exportMetrics(const ValuesContent& content, bool backdate);

    Options options_;
    Config config_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<CodePage> codePage_;  // replaced by a reload
    OutputDir dir_;
    std::optional<OutputDir::Stamp> written_;  // the file as this service last left it
    Evaluator evaluator_;
    std::vector<std::unique_ptr<Source>> sources_;  // in the table's order
    Snapshot outside_;                              // the outside sources' answers of the last pass
    ValuesContent content_;                         // as last evaluated
    std::unique_ptr<TextfileWriter> metrics_;       // with a text-file directory, not printing
    std::filesystem::path metricsDir_;
    std::optional<Clock::time_point> started_, lastWrite_;
    std::optional<std::chrono::system_clock::time_point> lastWallWrite_;
    bool noSourceSaid_ = false, listed_ = false;
    bool metricsWritten_ = false;  // the metrics file in metricsDir_ is this service's
    std::string lastBytes_, lastError_, scenario_;
    int step_ = 0;
    bool frozen_ = false;  // stale scenario: written once, then left alone
};

}  // namespace ver2::monitor
