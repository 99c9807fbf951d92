// SPDX-License-Identifier: Apache-2.0
#pragma once
// The evaluated state in the Prometheus text format, for the node exporter's text-file
// collector: one file, "ver2.prom", replaced whole on every pass so that its age tells a
// central Prometheus whether the monitor is still running.
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "monitor/Evaluator.h"

namespace ver2::monitor {

inline constexpr const char* kMetricsFileName = "ver2.prom";

// The metric families of one pass: item statuses (items with a source), the UPS charge as a
// ratio (when known), the messages by symbol (all four, zero included), the time of the pass
// and the build. Label values come from fixed sets only; message texts are never exported.
std::string renderMetrics(const ValuesContent& content, double passTimeSeconds);

// Writes DIR/ver2.prom. The file is replaced through a hidden temporary file in the same
// directory (the collector reads only names ending in ".prom"), so a scrape sees the previous
// file or the new one, never a part. No fsync: the file is renewed within one pass anyway.
class TextfileWriter {
  public:
    // Removes temporary files a killed earlier run left in `dir`.
    TextfileWriter(std::filesystem::path dir, std::ostream& err);

    // Replaces the file; `mtime` sets its modification time (the stale demonstration). A
    // failure is reported on `err` when it differs from the previous pass's, and the first
    // success after failures once. Returns false on failure (the old file is left as it was).
    bool write(const std::string& text, std::optional<std::time_t> mtime = std::nullopt);

    std::filesystem::path file() const { return dir_ / kMetricsFileName; }
    bool failing() const { return !lastError_.empty(); }

  private:
    std::string replace(const std::string& text, std::optional<std::time_t> mtime) const;

    std::filesystem::path dir_;
    std::ostream& err_;
    std::string lastError_;
};

}  // namespace ver2::monitor
