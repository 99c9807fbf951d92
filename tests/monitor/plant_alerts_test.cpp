// SPDX-License-Identifier: Apache-2.0
// The alerts as an on-call engineer gets them: Debian's Prometheus with the Ver2 rules sends to
// Debian's Alertmanager with the Ver2 configuration, whose webhook posts to a receiver in this
// test. Four simulated PCs, each ver2-monitor writing for a node exporter of its own, and a
// target where nothing answers; every server on 127.0.0.1 at a free port, stopped by its process
// id. The rules' and Alertmanager's waits are shortened (a minute to two seconds); everything
// else (expressions, routing, grouping, inhibition) is the shipped files.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "tests/monitor/PlantRig.h"

namespace {

using namespace ver2::test::plant;
using ver2::test::replaced;
using ver2::test::slurp;
using ver2::test::TempDir;

// One alert as a notification carried it.
struct Notified {
    std::size_t index;  // of the notification, in the order received
    std::string alertname, instance, item, severity, status, summary, dashboard;
};

std::vector<Notified> notified(const std::vector<json>& bodies) {
    std::vector<Notified> out;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        for (const json& a : bodies[i].value("alerts", json::array())) {
            const json& l = a["labels"];
            const json& n = a["annotations"];
            out.push_back({i, l.value("alertname", ""), l.value("instance", ""),
                           l.value("item", ""), l.value("severity", ""), a.value("status", ""),
                           n.value("summary", ""), n.value("dashboard", "")});
        }
    return out;
}

class PlantAlerts : public ::testing::Test {
  protected:
    struct Pc {
        std::filesystem::path textfile, values;
        int port = 0;
        std::unique_ptr<Process> exporter, monitor;
    };

    void SetUp() override {
        for (const char* tool :
             {"prometheus", "prometheus-node-exporter", "prometheus-alertmanager"})
            ASSERT_EQ(system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
                << tool << " is not installed (scripts/setup.sh --all installs it)";
    }

    Pc& pc(const std::string& name) {
        Pc& p = pcs[name];
        if (p.textfile.empty()) {
            p.textfile = dir.path() / name / "textfile";
            p.values = dir.path() / name / "values";
            std::filesystem::create_directories(p.textfile);
            std::filesystem::create_directories(p.values);
        }
        return p;
    }
    // Runs ver2-monitor for the PC in a scenario (once: one pass, and waits for it), a pass
    // every `interval` seconds.
    void simulate(const std::string& name, const std::string& scenario, bool once = false,
                  int interval = 1) {
        Pc& p = pc(name);
        if (p.monitor) {
            EXPECT_TRUE(p.monitor->stop()) << p.monitor->log();
        }
        std::vector<std::string> argv = {
            kMonitor, "--simulate",      scenario,     "--interval",       std::to_string(interval),
            "--out",  p.values.string(), "--textfile", p.textfile.string()};
        if (once) argv.push_back("--once");
        p.monitor = std::make_unique<Process>(argv, dir.path() / (name + "-monitor.log"));
        if (once) {
            EXPECT_TRUE(eventually([&] { return !p.monitor->running(); }, 10s));
            p.monitor.reset();
        }
    }

    // The PCs of `scraped`, and those of `unreachable` at a port where nothing answers. The
    // site is an external label, as on a site's Prometheus that feeds a central store.
    void writePrometheusConfig(const std::set<std::string>& scraped,
                               const std::set<std::string>& unreachable = {}) {
        std::ofstream f(dir.path() / "prometheus.yml");
        f << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
          << "  external_labels: {site: plant-test}\n"
          << "rule_files:\n  - " << (dir.path() / "ver2-alerts.yml").string() << "\n"
          << "alerting:\n  alertmanagers:\n    - static_configs:\n"
          << "        - targets: ['127.0.0.1:" << alertmanagerPort << "']\n"
          << "scrape_configs:\n  - job_name: node\n    static_configs:\n";
        for (const std::string& name : scraped)
            f << "      - targets: ['127.0.0.1:" << pcs[name].port << "']\n"
              << "        labels: {instance: " << name << "}\n";
        for (const std::string& name : unreachable)
            f << "      - targets: ['127.0.0.1:" << deadPort << "']\n"
              << "        labels: {instance: " << name << "}\n";
    }

    void startServers(const std::set<std::string>& unreachable = {}) {
        // The shipped rules with the waits shortened: 1 and 15 minutes of `for` become 2 s,
        // 15 minutes of keep_firing_for become 10 s.
        std::string rules = slurp(kSource + "/monitor/prometheus/ver2-alerts.yml");
        rules = replaced(rules, "keep_firing_for: 15m\n", "keep_firing_for: 10s\n");
        rules = replaced(replaced(rules, " for: 1m\n", " for: 2s\n"), " for: 15m\n", " for: 2s\n");
        ASSERT_NE(rules.find("keep_firing_for: 10s"), std::string::npos);
        // The flapping share's 10 minutes become 20 s.
        ASSERT_NE(rules.find("[10m]"), std::string::npos);
        rules = replaced(rules, "[10m]", "[20s]");
        std::ofstream(dir.path() / "ver2-alerts.yml") << rules;
        std::string am = slurp(kSource + "/monitor/prometheus/ver2-alertmanager.yml");
        am = replaced(replaced(am, "group_wait: 30s", "group_wait: 1s"), "group_interval: 5m",
                      "group_interval: 1s");
        am = replaced(am, "http://127.0.0.1:9095/ver2",
                      "http://127.0.0.1:" + std::to_string(receiver.port()) + "/ver2");
        ASSERT_NE(am.find(std::to_string(receiver.port())), std::string::npos);
        std::ofstream(dir.path() / "alertmanager.yml") << am;

        for (int attempt = 0; attempt < 3; ++attempt) {
            std::set<std::string> names;
            for (auto& [name, p] : pcs) {
                names.insert(name);
                p.port = freePort();
                p.exporter = std::make_unique<Process>(
                    std::vector<std::string>{
                        "prometheus-node-exporter", "--collector.disable-defaults",
                        "--collector.textfile",
                        "--collector.textfile.directory=" + p.textfile.string(),
                        "--web.listen-address=127.0.0.1:" + std::to_string(p.port)},
                    dir.path() / (name + "-exporter.log"));
            }
            alertmanagerPort = freePort();
            alertmanager = std::make_unique<Process>(
                std::vector<std::string>{
                    "prometheus-alertmanager",
                    "--config.file=" + (dir.path() / "alertmanager.yml").string(),
                    "--storage.path=" + (dir.path() / "alertmanager").string(),
                    "--web.listen-address=127.0.0.1:" + std::to_string(alertmanagerPort),
                    "--cluster.listen-address=", "--log.level=warn"},
                dir.path() / "alertmanager.log");
            deadPort = freePort();
            writePrometheusConfig(names, unreachable);
            prometheusPort = freePort();
            prometheus = std::make_unique<Process>(
                std::vector<std::string>{
                    "prometheus", "--config.file=" + (dir.path() / "prometheus.yml").string(),
                    "--storage.tsdb.path=" + (dir.path() / "tsdb").string(),
                    "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort),
                    "--rules.alert.resend-delay=5s", "--log.level=warn"},
                dir.path() / "prometheus.log");
            const bool up = eventually(
                [&] {
                    return prometheus->running() && alertmanager->running() &&
                           httpGet(alertmanagerPort, "/-/ready").first == 200 &&
                           PromApi{prometheusPort}.quietQuery("up == 1").size() == pcs.size();
                },
                20s);
            if (up) return;
            prometheus->stop(), alertmanager->stop();
            for (auto& [name, p] : pcs) p.exporter->stop();
        }
        FAIL() << "the servers did not start\nprometheus:\n"
               << prometheus->log() << "\nalertmanager:\n"
               << alertmanager->log();
    }

    // True once the receiver has been told of the alert in `status`.
    bool told(const std::string& alertname, const std::string& instance,
              const std::string& status) {
        for (const Notified& n : notified(receiver.received()))
            if (n.alertname == alertname && n.instance == instance && n.status == status)
                return true;
        return false;
    }
    std::string everything() const {
        std::string s;
        for (const json& b : receiver.received()) s += b.dump() + "\n";
        return s + "prometheus:\n" + prometheus->log() + "alertmanager:\n" + alertmanager->log();
    }

    TempDir dir;
    WebhookReceiver receiver;
    std::map<std::string, Pc> pcs;
    int prometheusPort = 0, alertmanagerPort = 0, deadPort = 0;
    std::unique_ptr<Process> prometheus, alertmanager;
};

TEST_F(PlantAlerts, EveryNotifiedIncidentIsClosedSilentPcsPageOnceForTheirMonitor) {
    // grey: its monitor died 25 minutes ago with a failed disk in its file; never: a target
    // that has never answered (a PC switched off when it was added); flap: a fan that fails,
    // recovers and fails again; ups: mains lost, the charge running down from 80 % to 5 % (a
    // pass every 2 s: on battery above 50 % for about 14 s); dead: a failed disk, then its
    // monitor stops.
    simulate("grey", "disk-failing", true);
    std::filesystem::last_write_time(
        pc("grey").textfile / "ver2.prom",
        std::filesystem::file_time_type::clock::now() - std::chrono::minutes(25));
    simulate("flap", "fan-failure");
    simulate("ups", "healthy");
    simulate("dead", "disk-failing");
    startServers({"never"});
    ASSERT_FALSE(HasFatalFailure());
    simulate("ups", "ups-on-battery", false, 2);

    ASSERT_TRUE(eventually(
        [&] {
            return told("Ver2ItemFailure", "flap", "firing") &&
                   told("Ver2ItemFailure", "dead", "firing") &&
                   told("Ver2UpsOnBattery", "ups", "firing") &&
                   told("Ver2UpsChargeLow", "ups", "firing") &&
                   told("Ver2MonitorSilent", "grey", "firing") &&
                   told("Ver2MonitorSilent", "never", "firing");
        },
        60s))
        << everything();

    // The fan recovers for 4 s and fails again for 3 s: the alert keeps firing meanwhile.
    simulate("flap", "healthy");
    std::this_thread::sleep_for(4s);
    simulate("flap", "fan-failure");
    // dead's monitor stops: its file is left 25 minutes old (the stale scenario's last pass).
    simulate("dead", "stale", true);
    std::this_thread::sleep_for(3s);
    simulate("flap", "healthy");
    // dead's disk alert outlives the silence by keep_firing_for and is closed while its
    // monitor is still silent; the on-battery warning is closed once the charge-low page has
    // taken over.
    ASSERT_TRUE(eventually(
        [&] {
            return told("Ver2ItemFailure", "flap", "resolved") &&
                   told("Ver2MonitorSilent", "dead", "firing") &&
                   told("Ver2ItemFailure", "dead", "resolved") &&
                   told("Ver2UpsOnBattery", "ups", "resolved");
        },
        60s))
        << everything();

    // grey, never and dead are retired: out of the scrape configuration, their alerts resolve.
    std::set<std::string> kept = {"flap", "ups"};
    writePrometheusConfig(kept);
    prometheus->signal(SIGHUP);
    ASSERT_TRUE(eventually(
        [&] {
            return told("Ver2MonitorSilent", "grey", "resolved") &&
                   told("Ver2MonitorSilent", "never", "resolved") &&
                   told("Ver2MonitorSilent", "dead", "resolved");
        },
        60s))
        << everything();
    std::this_thread::sleep_for(3s);  // anything that would still come

    const std::vector<Notified> all = notified(receiver.received());
    std::map<std::string, std::vector<std::string>> byAlert;  // "name instance item" -> statuses
    for (const Notified& n : all)
        byAlert[n.alertname + " " + n.instance + " " + n.item].push_back(n.status);
    const std::string log = everything();
    // One notification per incident, and its resolution: every incident that was notified
    // is closed, the ones that ended while another alert of the PC fired included.
    const std::vector<std::string> closed = {"firing", "resolved"};
    for (const char* incident :
         {"Ver2ItemFailure flap fans", "Ver2MonitorSilent grey ", "Ver2MonitorSilent never ",
          "Ver2MonitorSilent dead ", "Ver2ItemFailure dead harddisk", "Ver2UpsOnBattery ups ups"})
        EXPECT_EQ(byAlert[incident], closed) << incident << "\n" << log;
    EXPECT_EQ(byAlert["Ver2UpsChargeLow ups "], std::vector<std::string>{"firing"}) << log;
    EXPECT_EQ(byAlert.size(), 7u) << log;
    // The PCs silent from the start never page for the failed disk in an old file.
    for (const Notified& n : all)
        EXPECT_FALSE((n.instance == "grey" || n.instance == "never") &&
                     n.alertname != "Ver2MonitorSilent")
            << log;
    for (const Notified& n : all) {
        if (n.alertname == "Ver2MonitorSilent" && n.instance == "never") {
            EXPECT_EQ(n.summary, "never: ver2-monitor never heard from") << log;
        }
        // The link to the dashboard names the site, which only the external labels hold.
        EXPECT_NE(n.dashboard.find("?var-site=plant-test&var-instance=" + n.instance),
                  std::string::npos)
            << n.dashboard;
    }
    // One low UPS is one critical page (its item in failure below 20 % is not a second one).
    std::vector<std::string> critical;
    for (const Notified& n : all)
        if (n.instance == "ups" && n.severity == "critical")
            critical.push_back(n.alertname + " " + n.status);
    EXPECT_EQ(critical, std::vector<std::string>{"Ver2UpsChargeLow firing"}) << log;

    EXPECT_TRUE(prometheus->stop()) << prometheus->log();
    EXPECT_TRUE(alertmanager->stop()) << alertmanager->log();
}

}  // namespace
