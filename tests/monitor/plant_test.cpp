// SPDX-License-Identifier: Apache-2.0
// The plant set-up for real: Debian's node exporter reads ver2.prom from a text-file directory,
// Prometheus scrapes it every second with the alert rules loaded, and ver2-monitor runs through
// its simulated scenarios. Both servers listen on 127.0.0.1 at free ports and are stopped by
// their process ids.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "monitor/Simulation.h"
#include "tests/monitor/PlantRig.h"

namespace {

using namespace ver2::test::plant;
using ver2::test::replaced;
using ver2::test::shellQuoted;
using ver2::test::slurp;
using ver2::test::TempDir;

// Lines that start an alert or recording rule ("- alert:", "- record:" after a line break and
// any indentation).
long rulesIn(const std::string& file) {
    long n = 0;
    for (const std::string mark : {"- alert:", "- record:"})
        for (auto at = file.find(mark); at != std::string::npos; at = file.find(mark, at + 1)) {
            auto back = at;
            bool lineBreak = false;
            while (back > 0 && isSpace(file[back - 1])) lineBreak |= file[--back] == '\n';
            if (lineBreak) ++n;
        }
    return n;
}

class Plant : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"prometheus", "prometheus-node-exporter", "promtool"})
            ASSERT_EQ(system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
                << tool << " is not installed (scripts/setup.sh --all installs it)";
        std::filesystem::create_directories(dir.path() / "textfile");
        std::filesystem::create_directories(dir.path() / "values");
    }

    // Starts the node exporter and Prometheus, retrying with other ports if one was taken.
    void startServers() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            exporterPort = freePort(), prometheusPort = freePort();
            exporter = std::make_unique<Process>(
                std::vector<std::string>{
                    "prometheus-node-exporter", "--collector.disable-defaults",
                    "--collector.textfile",
                    "--collector.textfile.directory=" + (dir.path() / "textfile").string(),
                    "--web.listen-address=127.0.0.1:" + std::to_string(exporterPort)},
                dir.path() / "exporter.log");
            std::ofstream(dir.path() / "prometheus.yml")
                << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                << "rule_files:\n  - " << kSource << "/monitor/prometheus/ver2-alerts.yml\n"
                << "scrape_configs:\n  - job_name: node\n    static_configs:\n"
                << "      - targets: ['127.0.0.1:" << exporterPort << "']\n";
            prometheus = std::make_unique<Process>(
                std::vector<std::string>{
                    "prometheus", "--config.file=" + (dir.path() / "prometheus.yml").string(),
                    "--storage.tsdb.path=" + (dir.path() / "tsdb").string(),
                    "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort),
                    "--log.level=warn"},
                dir.path() / "prometheus.log");
            // Ready, and the first scrape done: target discovery hands the scrape loop its
            // targets a few seconds after start, not at once.
            for (int i = 0; i < 150 && exporter->running() && prometheus->running(); ++i) {
                if (httpGet(prometheusPort, "/-/ready").first == 200 &&
                    httpGet(prometheusPort, "/api/v1/query?query=up%3D%3D1")
                            .second.find("\"job\":\"node\"") != std::string::npos)
                    return;
                std::this_thread::sleep_for(100ms);
            }
            exporter->stop(), prometheus->stop();
        }
        FAIL() << "the servers did not start\nnode exporter:\n"
               << exporter->log() << "\nprometheus:\n"
               << prometheus->log();
    }

    json api(const std::string& target) const { return PromApi{prometheusPort}.get(target); }
    json query(const std::string& expr) const { return PromApi{prometheusPort}.query(expr); }

    TempDir dir;
    int exporterPort = 0, prometheusPort = 0;
    std::unique_ptr<Process> exporter, prometheus;
};

// The raw samples of one series in the last minute, oldest first.
std::vector<double> samples(const json& matrix) {
    std::vector<double> v;
    if (matrix.size() != 1) return v;
    for (const json& pair : matrix[0]["values"]) v.push_back(std::stod(pair[1].get<std::string>()));
    return v;
}

// Consecutive repeats folded: {1,1,3,3,1} -> {1,3,1}.
std::vector<double> runs(const std::vector<double>& v) {
    std::vector<double> out;
    for (double x : v)
        if (out.empty() || out.back() != x) out.push_back(x);
    return out;
}

TEST_F(Plant, ScrapedStatusesFollowTheScenariosRulesLoadAndDashboardQueriesRun) {
    startServers();
    ASSERT_FALSE(HasFatalFailure());
    const auto started = std::chrono::system_clock::now();
    // 3 s a scenario: healthy, fan-failure, overheating, ups-on-battery, disk-failing,
    // many-messages, stale (the file left 25 minutes old).
    Process monitor(
        {kMonitor, "--simulate", "cycle", "--dwell", "3", "--interval", "1", "--out",
         (dir.path() / "values").string(), "--textfile", (dir.path() / "textfile").string()},
        dir.path() / "monitor.log");

    // The stale scenario leaves a 25-minute-old file behind at its first pass; the monitor is
    // stopped right then, before the cycle starts again, as a monitor that has died would.
    for (int i = 0; i < 200 && monitor.running(); ++i) {
        if (monitor.log().find("scenario stale") != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(monitor.stop()) << monitor.log();
    ASSERT_NE(monitor.log().find("scenario stale"), std::string::npos) << monitor.log();
    // Prometheus sees the old file and the silent-monitor alert fires.
    bool silent = false;
    for (int i = 0; i < 60 && !silent; ++i) {
        std::this_thread::sleep_for(250ms);
        for (const json& a : query("ALERTS{alertname=\"Ver2MonitorSilent\"}"))
            silent = silent || a["metric"].value("alertstate", "") == "firing";
    }
    EXPECT_TRUE(silent);
    const auto elapsed = std::chrono::system_clock::now() - started;
    ASSERT_TRUE(exporter->running() && prometheus->running());

    // Every item's scraped history, as the scenarios change it.
    const long window = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() + 5;
    const auto history = [&](const std::string& selector) {
        return samples(query(selector + "[" + std::to_string(window) + "s]"));
    };
    const std::map<std::string, std::vector<double>> expected = {
        {"fans", {1, 3, 1, 3, 1}},         // fan-failure, then many-messages
        {"temperature", {1, 2, 1, 2, 1}},  // overheating (3 passes: not yet critical)
        {"ups", {1, 2, 1, 2, 1}},          // on battery (charge 80 to 70 %), many-messages
        {"harddisk", {1, 3, 2, 1}},        // failing, then reallocated sectors
        {"voltage", {1, 3, 1}},            // many-messages: +12V below its minimum
        {"cmos_battery", {1, 2, 1}},       // many-messages: the cell below 2.8 V
    };
    for (const auto& [item, runsExpected] : expected) {
        const std::string selector = "ver2_item_status{item=\"" + item + "\"}";
        EXPECT_EQ(runs(history(selector)), runsExpected)
            << item << ": " << query(selector + "[" + std::to_string(window) + "s]").dump();
    }
    const std::vector<double> charge = history("ver2_ups_charge_ratio");
    ASSERT_FALSE(charge.empty());
    EXPECT_EQ(charge.front(), 1.0);
    EXPECT_LT(*std::min_element(charge.begin(), charge.end()), 0.5);
    EXPECT_EQ(runs(history("ver2_messages{symbol=\"error\"}")).front(), 0);
    EXPECT_GE(runs(history("ver2_messages{symbol=\"error\"}")).size(), 3u);

    // Every rule of the file loaded and evaluates without error.
    const json rules = api("rules");
    int count = 0;
    for (const json& g : rules["data"]["groups"])
        for (const json& r : g["rules"]) {
            ++count;
            EXPECT_EQ(r.value("health", ""), "ok") << r.dump();
        }
    const std::string file = slurp(kSource + "/monitor/prometheus/ver2-alerts.yml");
    EXPECT_EQ(count, rulesIn(file));
    EXPECT_GE(count, 14);

    // Every dashboard query runs over the test's time span and finds data.
    // One second past now, so that the last scrape lies inside the range.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count() +
                     1;
    std::map<std::string, std::string> queries;
    for (const auto& [title, expr] : dashboardQueries()) {
        queries[title] = expr;
        const json r =
            api("query_range?query=" + urlEncode(expr) + "&start=" + std::to_string(now - window) +
                "&end=" + std::to_string(now) + "&step=1");
        EXPECT_EQ(r.value("status", ""), "success") << title << ": " << expr << "\n" << r.dump();
        EXPECT_FALSE(r.contains("data") && r["data"]["result"].empty())
            << "no data: " << title << ": " << expr;
    }

    // The stale file says all is well, but the PC is silent: every cell of the grid is grey
    // (0, not monitored), the problems table lists the silent monitor and nothing else, and
    // the PC counts as silent, not as reporting.
    std::map<std::string, std::string> cells;
    for (const json& cell : query(queries["State of the selected PCs A"]))
        cells[cell["metric"].value("item", "")] = cell["value"][1];
    EXPECT_EQ(cells, (std::map<std::string, std::string>{{"cmos_battery", "0"},
                                                         {"fans", "0"},
                                                         {"harddisk", "0"},
                                                         {"temperature", "0"},
                                                         {"ups", "0"},
                                                         {"voltage", "0"}}));
    std::vector<std::string> problems;
    for (const json& row : query(queries["Problems A"]))
        problems.push_back(labelsOf(row, {"item", "state"}));
    EXPECT_EQ(problems, std::vector<std::string>{"item=monitor,state=silent"});
    const auto single = [&](const std::string& title) {
        const json r = query(queries[title]);
        return r.size() == 1 ? r[0]["value"][1].get<std::string>() : r.dump();
    };
    EXPECT_EQ(single("Silent PCs A"), "1");
    EXPECT_EQ(single("PCs reporting A"), "0");
    EXPECT_EQ(single("PCs in failure A"), "0");
    EXPECT_EQ(single("PCs in warning A"), "0");

    EXPECT_TRUE(prometheus->stop()) << prometheus->log();
    EXPECT_TRUE(exporter->stop()) << exporter->log();
}

// The file passes Prometheus's own checker without a remark, in every scenario.
TEST(PlantMetrics, EveryScenarioPassesPromtoolCheckMetrics) {
    for (const std::string& scenario : ver2::monitor::scenarioNames()) {
        TempDir d;
        const std::string dir = shellQuoted(d.str());
        const std::string cmd = shellQuoted(kMonitor) + " --once --simulate " + scenario +
                                " --out " + dir + " --textfile " + dir +
                                " && promtool check metrics < " +
                                shellQuoted(d.str() + "/ver2.prom") + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << scenario << ": " << output;
        EXPECT_EQ(output, "") << scenario;
    }
}

// Grafana's status-history panel draws a frame of at most half as many points as the panel is
// wide in pixels ("Too many points to visualize properly" otherwise). At the dashboard's
// default range, on a screen 1 280 pixels wide, the panel's step (the larger of its interval
// and range / maxDataPoints) must keep under that, and its rows (one per series the query can
// return: `topk(N, ...)` PCs, six rows each when it reads the items) must each get at least
// 8 pixels of the panel's height (a grid unit is 30 pixels plus 8 between units, less about
// 60 for the title and the time axis).
TEST(PlantDashboard, StatusHistoryDrawsAtTheDefaultRangeAndFitsItsRows) {
    const json d = dashboard();
    const std::string from = d.at("time").at("from");
    ASSERT_EQ(from.rfind("now-", 0), 0u) << from;
    const char unit = from.back();
    const long range = std::stol(from.substr(4)) * (unit == 'h' ? 3600 : unit == 'd' ? 86400 : 60);
    const auto seconds = [](const std::string& interval) {
        return interval.empty() ? 0 : std::stol(interval) * (interval.back() == 'm' ? 60 : 1);
    };
    int panels = 0;
    for (const json& p : d.at("panels")) {
        if (p.at("type") != "status-history") continue;
        ++panels;
        const std::string title = p.at("title");
        const double width = 1280.0 * p.at("gridPos").at("w").get<int>() / 24;
        // Without maxDataPoints Grafana asks for one point per pixel of the width.
        const long maxPoints = p.value("maxDataPoints", static_cast<long>(width));
        const long step =
            std::max(seconds(p.value("interval", "")), (range + maxPoints - 1) / maxPoints);
        EXPECT_LE(range / step + 1, static_cast<long>(width / 2)) << title;
        const std::string expr = p.at("targets").at(0).at("expr");
        const auto top = expr.find("topk(");
        long rows = top == std::string::npos ? 100 : std::stol(expr.substr(top + 5));
        if (expr.find("ver2:item_state") != std::string::npos) rows *= 6;
        const int h = p.at("gridPos").at("h");
        EXPECT_GE((h * 30 + (h - 1) * 8 - 60) / static_cast<double>(rows), 8.0)
            << title << ": " << rows << " rows in " << h << " units";
    }
    EXPECT_EQ(panels, 1);
}

}  // namespace
