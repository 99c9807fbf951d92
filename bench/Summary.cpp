// SPDX-License-Identifier: Apache-2.0
#include "bench/Summary.h"

#include <cstdio>
#include <functional>

#include "bench/Inputs.h"

namespace ver2::bench {

// Keeps one figure per benchmark name as results arrive, then judges those figures against a fixed
// table of goals and prints the outcome. ReportRuns fills the map; printSummary walks the table
// rows, looks each benchmark up with find, compares its counters and formats them; anyWrongInput
// scans such a map for wrong inputs. Both take the map as it stands, so they belong after the
// runs. Verdicts rest on the counters a benchmark sets, not on the CPU time stored here.
void Recorder::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Single runs and the median aggregate share one run_name, so the median lands in the same
        // entry. The next line drops the mean, the deviation and other aggregates.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        const std::string name = run.run_name.str();
        // Once the median is in, a later single run of that name must not replace it. Until then
        // each single run overwrites the one before, so without a median the last run stands.
        if (!median && haveMedian_[name]) continue;
        Figure& f = figures_[name];
        f.error = run.error_occurred ? run.error_message : "";
        f.label = run.report_label;
        // The accumulated time is in seconds over all iterations: 0.002 s over 1000 iterations
        // gives 2000 ns. A run with no iterations gets 0 instead of a division by zero.
        f.cpuNs = run.iterations > 0 ? run.cpu_accumulated_time / run.iterations * 1e9 : 0;
        // The entry may still hold an earlier repetition's counters; one that this run lacks would
        // otherwise survive.
        f.counters.clear();
        for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
        if (median) haveMedian_[name] = true;
    }
    // The base class prints the usual console lines; without this call the results would be
    // recorded but not shown.
    ConsoleReporter::ReportRuns(runs);
}

namespace {

// Picks the comparison in printSummary. Ratio needs the reference counter, Below and AtMost look
// at the subject alone, and Repaint ignores the limit and reads two counters of its own.
enum class Judge {
    Ratio,        // subject / reference at most `limit` (below 1 when `limit` is 1)
    Below,        // subject below `limit`, in the row's unit
    AtMost,       // subject at most `limit`, in the row's unit
    Information,  // shown, not judged
    Repaint,      // the Qt row: exactly one box repainted, nothing else
};
// Selects only how fmt writes a figure. Counters must already arrive in this unit, and so must the
// limit for Below and AtMost: 0.05 is in percent, 1e9 is one second in ns.
enum class Unit { Ns, KiB, Percent };

// One line of the table, filled by position in rows(). A new member placed in the middle would
// shift the initializers behind it, and a row that sets detailKey has to spell out the unit and
// both keys first.
struct Row {
    const char* label;
    const char* benchmark;  // reports subject and reference (subject_ns and reference_ns)
    const char* reference;  // what the reference is, for the table
    Judge judge;
    // A plain factor for Ratio. Information and Repaint rows set it to 0, and it is not read for
    // them.
    double limit;
    // Only printed. The comparison uses `limit`, so the two have to be changed together.
    const char* goal;
    // Counters of the subject that must not exceed their bound, per call.
    std::vector<std::pair<const char*, double>> atMost;
    Unit unit = Unit::Ns;
    // Several rows can read one benchmark through different keys: desktop/start feeds a memory row
    // and two time rows.
    const char* subjectKey = "subject_ns";
    const char* referenceKey = "reference_ns";
    const char* detailKey = nullptr;  // a second figure of the subject, shown in the result
    const char* detailLabel = "";
};

// Built on the first call and then reused; the order here is the order printed. If a benchmark is
// renamed without its row, the row reads "not run" and fails nothing.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        // A guard: the three platform operations of the refresh each read the file's state
        // at the moment of their call (one stat each); nothing else may come on top.
        {"refresh, file unchanged",
         "refresh/unchanged",
         "one stat",
         Judge::Ratio,
         6.0,
         "<= 6x, 3 calls",
         {{"writes", 0},
          {"profile_calls", 0},
          {"picture_loads", 0},
          {"text_opens", 0},
          {"reports", 0},
          {"syscalls", 3},
          {"files_opened", 0}}},
        {"refresh, file changed, 8 messages",
         "refresh/changed/8/racy:0",
         "one parse",
         Judge::Ratio,
         2.5,
         "<= 2.5x",
         {{"picture_loads", 0}, {"reports", 0}}},
        {"refresh, file changed, 1000 messages",
         "refresh/changed/1000/racy:0",
         "one parse",
         Judge::Ratio,
         2.0,
         "<= 2x",
         {{"picture_loads", 0}, {"reports", 0}}},
        {"refresh, changed within a clock step, 8",
         "refresh/changed/8/racy:1",
         "one parse",
         Judge::Information,
         0,
         "information",
         {}},
        {"refresh, changed within a clock step, 1000",
         "refresh/changed/1000/racy:1",
         "one parse",
         Judge::Information,
         0,
         "information",
         {}},
        {"LoadIniString, 1000-key file changed",
         "profile/lookup/1000/changed",
         "QSettings",
         Judge::Ratio,
         1.0,
         "< 1x",
         {{"reports", 0}}},
        // Runs once per layout: its cost is shown, not judged.
        {"BildInit, large layout",
         "init/large",
         "4 symbols",
         Judge::Information,
         0,
         "information",
         {{"reports", 0}}},
        {"BildInit, small layout",
         "init/small",
         "4 symbols",
         Judge::Information,
         0,
         "information",
         {{"reports", 0}}},
        {"Qt: one status changed + event pass",
         "qt/repaint",
         "no change",
         Judge::Repaint,
         0,
         "1 box repainted",
         {}},
        // The operator's PC, measured from outside the processes with a real window (Xvfb),
        // each host beside the smallest program of its own toolkit showing one picture.
        {"ver2 gui: resident memory",
         "desktop/start",
         "one picture, widgets",
         Judge::Ratio,
         1.15,
         "<= 1.15x",
         {},
         Unit::KiB,
         "resident_kib",
         "reference_resident_kib"},
        {"ver2 gui: start to first frame",
         "desktop/start",
         "one picture, widgets",
         Judge::Information,
         0,
         "information",
         {},
         Unit::Ns,
         "frame_ns",
         "reference_frame_ns"},
        {"ver2 gui: start to final content",
         "desktop/start",
         "one picture, widgets",
         Judge::Ratio,
         1.1,
         "<= 1.1x",
         {},
         Unit::Ns,
         "final_ns",
         "reference_final_ns"},
        {"QML panel: resident memory",
         "desktop/quick_start",
         "one picture, QML",
         Judge::Ratio,
         1.15,
         "<= 1.15x",
         {},
         Unit::KiB,
         "resident_kib",
         "reference_resident_kib"},
        {"QML panel: start to first frame",
         "desktop/quick_start",
         "one picture, QML",
         Judge::Information,
         0,
         "information",
         {},
         Unit::Ns,
         "frame_ns",
         "reference_frame_ns"},
        {"QML panel: start to final content",
         "desktop/quick_start",
         "one picture, QML",
         Judge::Ratio,
         1.1,
         "<= 1.1x",
         {},
         Unit::Ns,
         "final_ns",
         "reference_final_ns"},
        // The same hosts beside a bare window of their toolkit that draws the panel's labels over
        // the picture: what the panel costs beyond its text.
        {"ver2 gui: resident memory, vs labels",
         "desktop/start_labels",
         "picture+labels, widgets",
         Judge::Ratio,
         1.15,
         "<= 1.15x",
         {},
         Unit::KiB,
         "resident_kib",
         "reference_resident_kib"},
        {"ver2 gui: start to final content, vs labels",
         "desktop/start_labels",
         "picture+labels, widgets",
         Judge::Ratio,
         1.1,
         "<= 1.1x",
         {},
         Unit::Ns,
         "final_ns",
         "reference_final_ns"},
        {"QML panel: resident memory, vs labels",
         "desktop/quick_start_labels",
         "picture+labels, QML",
         Judge::Ratio,
         1.15,
         "<= 1.15x",
         {},
         Unit::KiB,
         "resident_kib",
         "reference_resident_kib"},
        {"QML panel: start to final content, vs labels",
         "desktop/quick_start_labels",
         "picture+labels, QML",
         Judge::Ratio,
         1.1,
         "<= 1.1x",
         {},
         Unit::Ns,
         "final_ns",
         "reference_final_ns"},
        {"ver2 gui: CPU, 1 s refreshes, file unchanged",
         "desktop/cpu",
         "",
         Judge::Below,
         0.05,
         "< 0.05 %",
         {},
         Unit::Percent,
         "cpu_percent",
         "-"},
        {"ver2-monitor: a pass in the process, 24-sensor board",
         "monitor/pass",
         "each file once",
         Judge::Information,
         0,
         "information",
         {}},
        {"ver2-monitor: CPU, 24-sensor board, 1 s interval",
         "monitor/process",
         "",
         Judge::Below,
         0.05,
         "< 0.05 %",
         {},
         Unit::Percent,
         "cpu_percent",
         "-"},
        {"ver2-monitor: whole process, 24-sensor board",
         "monitor/process",
         "its files read once a second",
         Judge::Ratio,
         1.5,
         "<= 1.5x",
         {},
         Unit::Ns,
         "monitor_ns",
         "reader_ns"},
        {"ver2-monitor against node exporter's hwmon",
         "monitor/process",
         "node exporter scraped each second",
         Judge::Ratio,
         1.0,
         "< 1x",
         {},
         Unit::Ns,
         "monitor_ns",
         "exporter_ns"},
        {"ver2-monitor: SIGTERM to exit, 24 sensors hanging",
         "monitor/stop",
         "",
         Judge::AtMost,
         1e9,
         "<= 1 s",
         {},
         Unit::Ns,
         "stop_ns",
         "-"},
        {"ver2-monitor: resident memory",
         "monitor/process",
         "",
         Judge::Information,
         0,
         "information",
         {},
         Unit::KiB,
         "resident_kib",
         "-"},
        {"sensor over its limit to red, worst",
         "plant/alarm",
         "",
         Judge::AtMost,
         2e9,
         "<= 2 s",
         {},
         Unit::Ns,
         "worst_ns",
         "-",
         "median_ns",
         "median"},
    };
    return table;
}

// The figure of a benchmark by its name; a name with options added ("/iterations:1", ...)
// counts as the name.
std::map<std::string, Figure>::const_iterator find(const std::map<std::string, Figure>& figures,
                                                   const std::string& name) {
    // The map is sorted, so names that begin with `name` lie together from lower_bound on, and the
    // first one without that prefix ends the search.
    for (auto it = figures.lower_bound(name); it != figures.end(); ++it) {
        if (it->first.rfind(name, 0) != 0) break;
        // A shared prefix is not enough: desktop/start must accept desktop/start/iterations:1 but
        // not desktop/start_labels. With several matches the first in sort order wins.
        if (it->first.size() == name.size() || it->first[name.size()] == '/') return it;
    }
    return figures.end();
}

// The unit is chosen before rounding, so 1500 gives "1.50 us", while 999999 gives "1000.00 us" and
// not a millisecond figure.
std::string fmtNs(double ns) {
    char buf[32];
    if (ns >= 1e9)
        std::snprintf(buf, sizeof buf, "%.2f s", ns / 1e9);
    else if (ns >= 1e6)
        std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
    else if (ns >= 1e3)
        std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.0f ns", ns);
    return buf;
}

// Writes a figure in its row's unit. KiB values are divided by 1024, so 1536 prints as "1.5 MB".
std::string fmt(double v, Unit unit) {
    char buf[32];
    switch (unit) {
        case Unit::KiB:
            std::snprintf(buf, sizeof buf, "%.1f MB", v / 1024);
            return buf;
        case Unit::Percent:
            std::snprintf(buf, sizeof buf, "%.4f %%", v);
            return buf;
        // Leaves the switch for fmtNs, which picks a scale from the size of the value.
        case Unit::Ns:
            break;
    }
    return fmtNs(v);
}

}  // namespace

// Prints one line per entry of rows(). Only a missed goal or a wrong input clears allHeld; rows
// that were not run or not measured leave it set, so a run of a few selected benchmarks can still
// return true.
bool printSummary(const std::map<std::string, Figure>& figures, std::ostream& out) {
    bool allHeld = true;
    char line[512];
    out << "\nRatios (CPU time per call, subject and reference timed side by side)\n";
    // The rows further down repeat this format string, so a changed width has to be changed in
    // both places to keep the columns aligned.
    std::snprintf(line, sizeof line, "%-45s %10s %10s %-11s %8s %-15s %s\n", "row", "subject",
                  "reference", "", "ratio", "goal", "result");
    out << line;
    for (const Row& row : rows()) {
        const auto f = find(figures, row.benchmark);
        // Reads a counter of the benchmark found, or the fallback when it was not reported. It
        // dereferences `f`, so it may be called only after the check against figures.end().
        auto counter = [&](const char* key, double fallback) {
            const auto c = f->second.counters.find(key);
            return c == f->second.counters.end() ? fallback : c->second;
        };
        // The dashes stay in the table for a row that has no figures to show.
        std::string result, ratioText = "-", subjectText = "-", referenceText = "-";
        if (f == figures.end()) {
            result = "not run";
        } else if (isWrongInput(f->second.error)) {
            result = "FAILED, " + f->second.error;
            allHeld = false;
        } else if (!f->second.error.empty()) {
            // Other errors only explain the gap in the table; unlike a wrong input they leave
            // allHeld alone.
            result = "not measured: " + f->second.error;
        } else {
            const double s = counter(row.subjectKey, 0), r = counter(row.referenceKey, 0);
            const double ratio = r > 0 ? s / r : 0;
            subjectText = fmt(s, row.unit);
            // With no positive reference this column shows a dash, and so does the ratio. The
            // desktop/cpu row, whose benchmark reports no reference, prints this way.
            referenceText = r > 0 ? fmt(r, row.unit) : "-";
            char buf[48];
            std::snprintf(buf, sizeof buf, "%.2fx", ratio);
            if (r > 0) ratioText = buf;
            bool held = true;
            switch (row.judge) {
                case Judge::Ratio:
                    // A limit of exactly 1.0 is strict, so a ratio of 1 misses there, while 1.15
                    // against 1.15 holds. The unrounded ratio is compared: 1.154 prints as "1.15x"
                    // and still misses a limit of 1.15.
                    held = row.limit == 1.0 ? ratio < 1.0 : ratio <= row.limit;
                    break;
                case Judge::Below:
                    held = s < row.limit;
                    break;
                case Judge::AtMost:
                    held = s <= row.limit;
                    break;
                case Judge::Information:
                // Nothing to decide yet: Repaint gets its verdict after the counter bounds, and
                // Information does not use one.
                case Judge::Repaint:
                    break;
            }
            std::string why;
            for (const auto& [key, bound] : row.atMost) {
                // The fallback of -1 tells a counter that was not reported from one that counted
                // 0. The missing one adds a note and leaves `held` as it was.
                const double v = counter(key, -1);
                if (v < 0) {
                    snprintf(buf, sizeof buf, " %s not measured", key);
                    why += buf;
                } else if (v > bound) {
                    // One count over its bound misses the row even when the ratio holds: 4
                    // syscalls against the bound of 3 in refresh/unchanged add " syscalls=4" to a
                    // MISSED result.
                    held = false;
                    snprintf(buf, sizeof buf, " %s=%g", key, v);
                    why += buf;
                } else if (bound > 0) {
                    // A count within a bound above 0 is shown as well, such as syscalls=3. A bound
                    // of 0 that was kept prints nothing, which keeps the result short.
                    snprintf(buf, sizeof buf, " %s=%g", key, v);
                    why += buf;
                }
            }
            if (row.judge == Judge::Repaint) {  // judged by what was repainted
                const double boxes = counter("boxes_repainted", -1);
                const double others = counter("others_repainted", -1);
                // Replaces whatever the steps above decided. An unreported counter is -1, which
                // matches neither 1 nor 0, so the row misses.
                held = boxes == 1 && others == 0;
                snprintf(line, sizeof line, " boxes=%g others=%g", boxes, others);
                // `line` is only scratch space here; its text has to be copied before the table
                // row is written into the same buffer.
                why = line;
            }
            if (row.detailKey != nullptr)
                why += std::string(" (") + row.detailLabel + " " +
                       fmt(counter(row.detailKey, 0), row.unit) + ")";
            if (!f->second.label.empty()) why += " " + f->second.label;
            // Counts over their bounds still appear in the text of an information row, but `held`
            // is dropped and cannot clear allHeld.
            if (row.judge == Judge::Information) {
                result = "information" + why;
            } else {
                result = (held ? "held" : "MISSED") + why;
                allHeld = allHeld && held;
            }
        }
        // The result has no fixed width and therefore comes last. snprintf cuts a row that is
        // longer than the buffer.
        std::snprintf(line, sizeof line, "%-45s %10s %10s %-11s %8s %-15s %s\n", row.label,
                      subjectText.c_str(), referenceText.c_str(), row.reference, ratioText.c_str(),
                      row.goal, result.c_str());
        out << line;
    }
    // The memory run has a fixed iteration count, which its name carries.
    if (const auto m = figures.lower_bound("memory/ver2-show");
        m != figures.end() && m->first.rfind("memory/ver2-show", 0) == 0) {
        // This section only informs: nothing in it changes allHeld.
        out << "\nPeak memory of ver2 show (maximum resident set, as GNU time reports it)\n";
        if (!m->second.error.empty()) {
            out << "  not measured: " << m->second.error << "\n";
        } else {
            // Reads the memory run's own counters; one that was not reported counts as 0 KiB.
            auto kb = [&](const char* key) {
                const auto c = m->second.counters.find(key);
                return c == m->second.counters.end() ? 0.0 : c->second;
            };
            std::snprintf(line, sizeof line,
                          "  empty values file %.0f KiB, 1000 messages %.0f KiB, difference "
                          "%.0f KiB\n",
                          kb("empty_kib"), kb("messages_kib"),
                          kb("messages_kib") - kb("empty_kib"));
            out << line;
        }
    }
    out << (allHeld
                ? "\nEvery measured goal held.\n"
                : "\nA goal was missed or a benchmark had a wrong input (see MISSED, FAILED).\n");
    return allHeld;
}

// Also names benchmarks that no table row refers to, which printSummary would pass over. It goes
// on after the first hit, so one run lists them all.
bool anyWrongInput(const std::map<std::string, Figure>& figures, std::ostream& out) {
    bool wrong = false;
    for (const auto& [name, figure] : figures) {
        if (!isWrongInput(figure.error)) continue;
        out << "ver2-bench: " << name << ": " << figure.error << "\n";
        wrong = true;
    }
    return wrong;
}

}  // namespace ver2::bench
