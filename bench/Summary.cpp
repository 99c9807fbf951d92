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
    const char* subject;
    const char* reference;
    double limit;  // subject / reference must not exceed it
    const char* goal;
    std::vector<const char*> mustBeZero;  // counters of the subject, per iteration
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"refresh, file unchanged",
         "refresh/unchanged",
         "reference/stat",
         4.0,
         "<= 4x",
         {"writes", "profile_calls", "picture_loads", "text_opens", "reports"}},
        {"refresh, file changed, 8 messages",
         "refresh/changed/8",
         "reference/parse/8",
         3.0,
         "<= 3x",
         {"picture_loads", "reports"}},
        {"refresh, file changed, 1000 messages",
         "refresh/changed/1000",
         "reference/parse/1000",
         3.0,
         "<= 3x",
         {"picture_loads", "reports"}},
        {"LoadIniString, 1000-key file",
         "profile/LoadIniString/1000",
         "reference/QSettings/1000",
         1.0,
         "< 1x",
         {"reports"}},
        {"BildInit, large layout",
         "init/large",
         "reference/symbols/large",
         2.0,
         "<= 2x",
         {"reports"}},
        {"BildInit, small layout",
         "init/small",
         "reference/symbols/small",
         2.0,
         "<= 2x",
         {"reports"}},
        {"Qt: refresh changing one status + event pass",
         "qt/refresh/one-status",
         "qt/refresh/unchanged",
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
    out << "\nRatios (CPU time per call, subject / reference from this run)\n";
    std::snprintf(line, sizeof line, "%-46s %11s %11s %8s %-16s %s\n", "row", "subject",
                  "reference", "ratio", "goal", "result");
    out << line;
    for (const Row& row : rows()) {
        const auto s = figures.find(row.subject);
        const auto r = figures.find(row.reference);
        std::string result;
        std::string ratioText = "-", subjectText = "-", referenceText = "-";
        if (s == figures.end() || r == figures.end()) {
            result = "not run";
        } else if (!s->second.error.empty() || !r->second.error.empty()) {
            result = "not measured: " + (s->second.error.empty() ? r : s)->second.error;
        } else {
            const double ratio = s->second.cpuNs / r->second.cpuNs;
            subjectText = fmtNs(s->second.cpuNs);
            referenceText = fmtNs(r->second.cpuNs);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2fx", ratio);
            ratioText = buf;
            bool held = true;
            if (row.limit > 0) held = row.limit == 1.0 ? ratio < 1.0 : ratio <= row.limit;
            std::string why;
            for (const char* counter : row.mustBeZero) {
                const auto c = s->second.counters.find(counter);
                if (c != s->second.counters.end() && c->second != 0) {
                    held = false;
                    why += std::string(" ") + counter + "=" + std::to_string(c->second);
                }
            }
            if (row.limit == 0) {  // the Qt row: judged by the repaint counter
                const auto boxes = s->second.counters.find("boxes_repainted");
                held = boxes != s->second.counters.end() && boxes->second == 1;
                if (boxes != s->second.counters.end())
                    why = " boxes_repainted=" + std::to_string(boxes->second);
            }
            result = (held ? "held" : "MISSED") + why;
            allHeld = allHeld && held;
        }
        std::snprintf(line, sizeof line, "%-46s %11s %11s %8s %-16s %s\n", row.label,
                      subjectText.c_str(), referenceText.c_str(), ratioText.c_str(), row.goal,
                      result.c_str());
        out << line;
    }
    if (const auto m = figures.find("memory/ver2-show"); m != figures.end()) {
        out << "\nPeak memory of ver2 show (maximum resident set of the child process)\n";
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
