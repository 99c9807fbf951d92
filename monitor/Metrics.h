// SPDX-License-Identifier: Apache-2.0
#pragma once
// The evaluated state in the Prometheus text format, for the node exporter's text-file
// collector: one file, "ver2.prom", replaced whole on every pass so that its age tells a
// central Prometheus whether the monitor is still running.
#include <sys/types.h>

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

// Writes DIR/ver2.prom. The file is replaced through a hidden file in the same directory (the
// collector reads only names ending in ".prom"), so a scrape sees the previous file or the new
// one, never a part. No fsync: the file is renewed within one pass anyway.
//
// Every pass gives a new content (the pass time), and making and removing a file on every pass
// cost more than the rest of the pass's writes: the file that the last exchange displaced is
// kept open at its hidden name and written again for the next pass, but only when nobody else
// has it open (a write lease, which the kernel grants only then, is held while it is written;
// a reader still in it keeps it, and a new file is made instead).
class TextfileWriter {
  public:
    // Removes temporary files a killed earlier run left in `dir`.
    TextfileWriter(std::filesystem::path dir, std::ostream& err);
    ~TextfileWriter();
    TextfileWriter(const TextfileWriter&) = delete;
    TextfileWriter& operator=(const TextfileWriter&) = delete;

    // Replaces the file; `mtime` sets its modification time (the stale demonstration). A
    // failure is reported on `err` when it differs from the previous pass's, and the first
    // success after failures once. Returns false on failure (the old file is left as it was).
    bool write(const std::string& text, std::optional<std::time_t> mtime = std::nullopt);

    std::filesystem::path file() const { return dir_ / kMetricsFileName; }
    bool failing() const { return !lastError_.empty(); }

  private:
    std::string replace(const std::string& text, std::optional<std::time_t> mtime);
    // The spare written with `text` when nobody else has it open; else -1 (the spare dropped).
    int reuseSpare(const std::string& text, std::optional<std::time_t> mtime);
    void dropSpare();

    std::filesystem::path dir_;
    int current_ = -1;  // the file at ver2.prom, when this writer put it there
    int spare_ = -1;    // the file it displaced, at the hidden name spareName_
    ino_t currentIno_ = 0, spareIno_ = 0;
    off_t currentSize_ = 0, spareSize_ = 0;
    std::string spareName_;
    std::ostream& err_;
    std::string lastError_;
};

}  // namespace ver2::monitor
