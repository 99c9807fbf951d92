// SPDX-License-Identifier: Apache-2.0
// A plant of two sites with a central store: each site's Prometheus scrapes its own PCs,
// evaluates the Ver2 rules and remote-writes the Ver2 series with its `site` label to one
// VictoriaMetrics (Debian's `victoria-metrics`); the dashboard's queries run against that
// store. Both sites have a PC called pc1 and one called pc2. Every server listens on
// 127.0.0.1 at a free port and is stopped by its process id.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "tests/monitor/PlantRig.h"

namespace {

using namespace ver2::test::plant;
using ver2::test::slurp;
using ver2::test::TempDir;

// What a site sends to the central store: the Ver2 series, the recorded ones, the age of
// ver2.prom and `up` (docs/PLANT.md shows the same filter).
const std::string kKeep = R"(ver2_.*;|ver2:.*;|node_textfile_mtime_seconds;.*ver2[.]prom|up;)";

// A simulated PC. The name is unique only within its site, so site and name together pick its
// directory, and the scenario goes unchanged to the monitor's --simulate option.
struct Pc {
    std::string site, name, scenario;
};

// Each PC's monitor writes into a textfile directory, its exporter serves that directory, the
// site's Prometheus scrapes the exporter and remote-writes to the store, and the test queries the
// store. start() must run before any query, because it sets the store's port.
class PlantSites : public ::testing::Test {
  protected:
    // `command -v` exits non-zero for a tool that is not on the PATH. A fatal failure here makes
    // GoogleTest skip the test body, so no server is launched with a binary missing.
    void SetUp() override {
        for (const char* tool : {"prometheus", "prometheus-node-exporter", "victoria-metrics"})
            ASSERT_EQ(system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
                << tool << " is not installed (scripts/setup.sh --all installs it)";
    }

    // A port is chosen before its server binds it, so another process can take it in between; each
    // of the three attempts therefore picks new ports for everything. Failure is reported with
    // FAIL(), which returns from this function only, so the caller has to check HasFatalFailure().
    void start(const std::vector<Pc>& pcs) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Drops the previous attempt's processes; a dead one left in the list would keep the
            // check below false on every later attempt.
            processes.clear();
            store.port = freePort();
            // The store comes first because the site configurations need its port, and because the
            // test stops the list in reverse. A latency offset of zero makes the newest samples
            // visible to queries at once, and with the cache disabled a repeated poll is not
            // answered from an older result.
            processes.push_back(std::make_unique<Process>(
                std::vector<std::string>{
                    "victoria-metrics", "-httpListenAddr=127.0.0.1:" + std::to_string(store.port),
                    "-storageDataPath=" + (dir.path() / "vm").string(), "-retentionPeriod=1d",
                    "-search.latencyOffset=0s", "-search.disableCache", "-loggerLevel=ERROR"},
                dir.path() / "vm.log"));
            std::map<std::string, std::string> targets;  // site -> static_configs
            for (const Pc& pc : pcs) {
                const auto base = dir.path() / pc.site / pc.name;
                std::filesystem::create_directories(base / "textfile");
                // These calls also create the site's directory, which the configuration file below
                // needs, as an ofstream does not create directories.
                std::filesystem::create_directories(base / "values");
                const int port = freePort();
                processes.push_back(std::make_unique<Process>(
                    std::vector<std::string>{
                        "prometheus-node-exporter", "--collector.disable-defaults",
                        "--collector.textfile",
                        "--collector.textfile.directory=" + (base / "textfile").string(),
                        "--web.listen-address=127.0.0.1:" + std::to_string(port)},
                    base / "exporter.log"));
                processes.push_back(std::make_unique<Process>(
                    std::vector<std::string>{kMonitor, "--simulate", pc.scenario, "--interval", "1",
                                             "--out", (base / "values").string(), "--textfile",
                                             (base / "textfile").string()},
                    base / "monitor.log"));
                // The target carries just the PC's name, so pc1 has the same instance label at
                // both sites. The site is added from external_labels on remote write, and that
                // alone separates the two in the store.
                targets[pc.site] += "      - targets: ['127.0.0.1:" + std::to_string(port) +
                                    "']\n        labels: {instance: " + pc.name + "}\n";
            }
            sitePorts.clear();
            for (const auto& [site, static_configs] : targets) {
                const auto config = dir.path() / site / "prometheus.yml";
                // The temporary stream closes at the end of this statement, so the file is
                // complete before Prometheus reads it. The relabel rule joins metric name and file
                // label with ";" and matches the whole string: `up` without a file label becomes
                // "up;" and is kept, while "scrape_duration_seconds;" matches no alternative and
                // is dropped.
                std::ofstream(config)
                    << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                    << "  external_labels: {site: " << site << "}\n"
                    << "rule_files:\n  - " << kSource << "/monitor/prometheus/ver2-alerts.yml\n"
                    << "remote_write:\n  - url: http://127.0.0.1:" << store.port
                    << "/api/v1/write\n    queue_config: {batch_send_deadline: 1s}\n"
                    << "    write_relabel_configs:\n"
                    << "      - source_labels: [__name__, file]\n        regex: '" << kKeep
                    << "'\n        action: keep\n"
                    << "scrape_configs:\n  - job_name: node\n    static_configs:\n"
                    << static_configs;
                const int port = freePort();
                sitePorts[site] = port;
                processes.push_back(std::make_unique<Process>(
                    std::vector<std::string>{
                        "prometheus", "--config.file=" + config.string(),
                        "--storage.tsdb.path=" + (dir.path() / site / "tsdb").string(),
                        "--web.listen-address=127.0.0.1:" + std::to_string(port),
                        "--log.level=warn"},
                    dir.path() / site / "prometheus.log"));
            }
            // This shows that the servers run and answer, not that samples have reached the store;
            // the test waits for those separately.
            const bool up = eventually(
                [&] {
                    for (auto& p : processes)
                        if (!p->running()) return false;
                    if (httpGet(store.port, "/health").first != 200) return false;
                    for (const auto& [site, port] : sitePorts)
                        if (httpGet(port, "/-/ready").first != 200) return false;
                    return true;
                },
                20s);
            if (up) return;
        }
        FAIL() << "the servers did not start\n" << everything();
    }

    std::string everything() const {
        std::string s = "victoria-metrics:\n" + slurp(dir.path() / "vm.log");
        for (const auto& [site, port] : sitePorts)
            s += site + " prometheus:\n" + slurp(dir.path() / site / "prometheus.log");
        return s;
    }

    // Members are destroyed in reverse order, so the Process objects go before the directory that
    // holds their files and logs.
    TempDir dir;
    // VictoriaMetrics answers the Prometheus query API, so the same client works for it.
    PromApi store;
    std::map<std::string, int> sitePorts;
    // In start order: the store, then an exporter and a monitor per PC, then the sites' Prometheus
    // servers. The shutdown at the end of the test relies on this order.
    std::vector<std::unique_ptr<Process>> processes;
};

// The set merges rows that agree in the chosen labels, so it shows which combinations exist, not
// how many rows there were; row counts are checked separately.
std::set<std::string> valuesOf(const json& result, const std::vector<std::string>& labels) {
    std::set<std::string> out;
    for (const json& r : result) out.insert(labelsOf(r, labels));
    return out;
}

// A sample is a [time, "value"] pair, hence index 1. Any other number of rows returns the whole
// JSON, so an empty result ("[]") cannot pass for a returned "0".
std::string scalarOf(const json& result) {
    return result.size() == 1 ? result[0]["value"][1].get<std::string>() : result.dump();
}

TEST_F(PlantSites, BothSitesPcsReachTheCentralStoreAndTheDashboardKeepsThemApart) {
    // The failures sit under different names at different sites, so each name is failing at one
    // site and healthy at the other, and mixing up the sites would change the results below.
    start({{"north", "pc1", "fan-failure"},
           {"north", "pc2", "healthy"},
           {"south", "pc1", "healthy"},
           {"south", "pc2", "disk-failing"}});
    ASSERT_FALSE(HasFatalFailure());
    // The counts are exact: 24 item states are six for each of the four PCs, and if the two pc1 or
    // pc2 were merged, the total would stay lower and the wait would time out.
    ASSERT_TRUE(eventually(
        [&] {
            return store.quietQuery("ver2:problem").size() == 2 &&
                   store.quietQuery("ver2:item_state").size() == 24 &&
                   store.quietQuery("ver2:monitor_silent == 0").size() == 4;
        },
        60s))
        << store.quietQuery("ver2:problem").dump() << "\n"
        << everything();

    // The same PC name at two sites: two series, each with its own state.
    std::map<std::string, std::string> fans;
    // Keyed by site, so a series that lost its site label would appear under an empty key and fail
    // the comparison.
    for (const json& r : store.query("ver2:item_state{instance=\"pc1\", item=\"fans\"}"))
        fans[r["metric"].value("site", "")] = r["value"][1];
    EXPECT_EQ(fans, (std::map<std::string, std::string>{{"north", "3"}, {"south", "1"}}));
    // Only what the filter keeps arrived: no scrape_* series of the sites.
    EXPECT_TRUE(store.query("scrape_duration_seconds").empty());

    // Every dashboard query answers from the central store, with every site and with one.
    std::map<std::string, std::string> all, north;
    // An empty result is also a success here, so this shows that the store accepts each
    // expression; the checks below cover the contents. They look queries up by title with
    // operator[], which yields an empty expression for an unknown title, so the titles must match
    // the dashboard's.
    for (const auto& [title, expr] : dashboardQueries()) {
        all[title] = expr;
        const json r = store.get("query?query=" + urlEncode(expr));
        EXPECT_EQ(r.value("status", ""), "success") << title << ": " << expr << "\n" << r.dump();
    }
    for (const auto& [title, expr] : dashboardQueries({{"site", "north"}})) north[title] = expr;

    EXPECT_EQ(valuesOf(store.query(all["variable site"]), {"site"}),
              (std::set<std::string>{"site=north", "site=south"}));
    // Four PCs give two names, so an instance picked without a site stands for a PC at each site.
    EXPECT_EQ(valuesOf(store.query(all["variable instance"]), {"instance"}),
              (std::set<std::string>{"instance=pc1", "instance=pc2"}));
    EXPECT_EQ(valuesOf(store.query(all["Problems A"]), {"site", "instance", "item", "state"}),
              (std::set<std::string>{"site=north,instance=pc1,item=fans,state=failure",
                                     "site=south,instance=pc2,item=harddisk,state=failure"}));
    EXPECT_EQ(valuesOf(store.query(all["Problems C"]), {"site", "instance", "item"}),
              (std::set<std::string>{"site=north,instance=pc1,item=fans",
                                     "site=south,instance=pc2,item=harddisk"}));
    EXPECT_EQ(store.query(all["Problems B"]).size(), 2u);
    EXPECT_EQ(scalarOf(store.query(all["PCs in failure A"])), "2");
    EXPECT_EQ(scalarOf(store.query(all["PCs reporting A"])), "4");
    EXPECT_EQ(scalarOf(store.query(all["Silent PCs A"])), "0");
    // With the site set to north, south/pc2 drops out of the failures (2 becomes 1) and both
    // southern PCs out of those reporting (4 becomes 2).
    EXPECT_EQ(scalarOf(store.query(north["PCs in failure A"])), "1");
    EXPECT_EQ(scalarOf(store.query(north["PCs reporting A"])), "2");
    EXPECT_EQ(valuesOf(store.query(north["Problems A"]), {"site", "instance", "item"}),
              (std::set<std::string>{"site=north,instance=pc1,item=fans"}));
    // The grid has a row per site and PC.
    EXPECT_EQ(
        valuesOf(store.query(all["State of the selected PCs A"]), {"pc"}),
        (std::set<std::string>{"pc=north/pc1", "pc=north/pc2", "pc=south/pc1", "pc=south/pc2"}));
    // The four distinct pc labels above come from 24 rows, six per PC, which the set had merged.
    EXPECT_EQ(store.query(all["State of the selected PCs A"]).size(), 24u);

    // docs/PLANT.md shows the same filter for the sites' prometheus.yml.
    EXPECT_NE(slurp(kSource + "/docs/PLANT.md").find(kKeep), std::string::npos);

    // The sites first (they flush to the store), the store last.
    for (auto p = processes.rbegin(); p != processes.rend(); ++p)
        EXPECT_TRUE((*p)->stop()) << (*p)->log();
}

}  // namespace
