#include "bench/Summary.h"

#include <cstdio>
#include <functional>

namespace ver2::bench {

void Recorder::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        const std::string name = run.run_name.str();
        if (!median && haveMedian_[name]) continue;
        Figure& f = figures_[name];
        f.error = run.error_occurred ? run.error_message : "";
        f.cpuNs = run.iterations > 0 ? run.cpu_accumulated_time / run.iterations * 1e9 : 0;
        f.counters.clear();
        for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
        if (median) haveMedian_[name] = true;
    }
    ConsoleReporter::ReportRuns(runs);
}

namespace {

struct Row {
    const char* label;
    const char* benchmark;  // reports subject_ns and reference_ns
    const char* reference;  // what the reference is, for the table
    double limit;           // subject / reference must not exceed it (1: must be below)
    const char* goal;
    std::vector<const char*> mustBeZero;  // counters of the subject, per call
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"refresh, file unchanged",
         "refresh/unchanged",
         "one stat",
         4.0,
         "<= 4x",
         {"writes", "profile_calls", "picture_loads", "text_opens", "reports"}},
        {"refresh, file changed, 8 messages",
         "refresh/changed/8",
         "one parse",
         3.0,
         "<= 3x",
         {"picture_loads", "reports"}},
        {"refresh, file changed, 1000 messages",
         "refresh/changed/1000",
         "one parse",
         3.0,
         "<= 3x",
         {"picture_loads", "reports"}},
        {"LoadIniString, 1000-key file",
         "profile/lookup/1000",
         "QSettings",
         1.0,
         "< 1x",
         {"reports"}},
        {"BildInit, large layout", "init/large", "4 symbols", 2.0, "<= 2x", {"reports"}},
        {"BildInit, small layout", "init/small", "4 symbols", 2.0, "<= 2x", {"reports"}},
        {"Qt: one status changed + event pass",
         "qt/repaint",
         "no change",
         0,
         "1 box repainted",
         {}},
    };
    return table;
}

std::string fmtNs(double ns) {
    char buf[32];
    if (ns >= 1e6)
        std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
    else if (ns >= 1e3)
        std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.0f ns", ns);
    return buf;
}

}  // namespace

bool printSummary(const std::map<std::string, Figure>& figures, std::ostream& out) {
    bool allHeld = true;
    char line[256];
    out << "\nRatios (CPU time per call, subject and reference timed side by side)\n";
    std::snprintf(line, sizeof line, "%-38s %10s %10s %-10s %8s %-15s %s\n", "row", "subject",
                  "reference", "", "ratio", "goal", "result");
    out << line;
    for (const Row& row : rows()) {
        const auto f = figures.find(row.benchmark);
        auto counter = [&](const char* key, double fallback) {
            const auto c = f->second.counters.find(key);
            return c == f->second.counters.end() ? fallback : c->second;
        };
        std::string result, ratioText = "-", subjectText = "-", referenceText = "-";
        if (f == figures.end()) {
            result = "not run";
        } else if (!f->second.error.empty()) {
            result = "not measured: " + f->second.error;
        } else {
            const double s = counter("subject_ns", 0), r = counter("reference_ns", 0);
            const double ratio = r > 0 ? s / r : 0;
            subjectText = fmtNs(s);
            referenceText = fmtNs(r);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2fx", ratio);
            ratioText = buf;
            bool held = row.limit == 1.0 ? ratio < 1.0 : ratio <= row.limit;
            std::string why;
            for (const char* key : row.mustBeZero) {
                const double v = counter(key, 0);
                if (v != 0) {
                    held = false;
                    snprintf(buf, sizeof buf, " %s=%g", key, v);
                    why += buf;
                }
            }
            if (row.limit == 0) {  // the Qt row is judged by what was repainted
                const double boxes = counter("boxes_repainted", -1);
                const double others = counter("others_repainted", -1);
                held = boxes == 1 && others == 0;
                snprintf(line, sizeof line, " boxes=%g others=%g", boxes, others);
                why = line;
            }
            result = (held ? "held" : "MISSED") + why;
            allHeld = allHeld && held;
        }
        std::snprintf(line, sizeof line, "%-38s %10s %10s %-10s %8s %-15s %s\n", row.label,
                      subjectText.c_str(), referenceText.c_str(), row.reference, ratioText.c_str(),
                      row.goal, result.c_str());
        out << line;
    }
    // The memory run has a fixed iteration count, which its name carries.
    if (const auto m = figures.lower_bound("memory/ver2-show");
        m != figures.end() && m->first.rfind("memory/ver2-show", 0) == 0) {
        out << "\nPeak memory of ver2 show (maximum resident set, as GNU time reports it)\n";
        if (!m->second.error.empty()) {
            out << "  not measured: " << m->second.error << "\n";
        } else {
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
    out << (allHeld ? "\nEvery measured goal held.\n" : "\nA goal was missed (see MISSED).\n");
    return allHeld;
}

}  // namespace ver2::bench
