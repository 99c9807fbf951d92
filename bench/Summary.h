// SPDX-License-Identifier: Apache-2.0
#pragma once
// Collects the figures of a run and prints each one next to its reference from the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ver2::bench {

struct Figure {
    double cpuNs = 0;  // CPU time per iteration (user and system)
    std::map<std::string, double> counters;
    std::string error;
    std::string label;  // the benchmark's label, shown beside its result
};

// The console output as usual; every run's figure is kept as well. With repetitions the
// median stands for the benchmark.
class Recorder : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::map<std::string, Figure>& figures() const { return figures_; }

  private:
    std::map<std::string, Figure> figures_;
    std::map<std::string, bool> haveMedian_;
};

// Prints the table of ratios and goals; returns whether every goal that was measured held.
bool printSummary(const std::map<std::string, Figure>& figures, std::ostream& out);

// Whether a benchmark had a wrong input (it measured nothing); names each one on `out`.
bool anyWrongInput(const std::map<std::string, Figure>& figures, std::ostream& out);

}  // namespace ver2::bench
