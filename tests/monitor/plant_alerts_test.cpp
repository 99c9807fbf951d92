// SPDX-License-Identifier: Apache-2.0
// The alerts as an on-call engineer gets them: Debian's Prometheus with the Ver2 rules sends to
// Debian's Alertmanager with the Ver2 configuration, whose webhook posts to a receiver in this
// test. Four simulated PCs, each ver2-monitor writing for a node exporter of its own; every
// server on 127.0.0.1 at a free port, stopped by its process id. The rules' and Alertmanager's
// waits are shortened (a minute to two seconds); everything else is the shipped files.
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
    std::string alertname, instance, item, severity, status;
};

std::vector<Notified> notified(const std::vector<json>& bodies) {
    std::vector<Notified> out;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        for (const json& a : bodies[i].value("alerts", json::array())) {
            const json& l = a["labels"];
            out.push_back({i, l.value("alertname", ""), l.value("instance", ""),
                           l.value("item", ""), l.value("severity", ""), a.value("status", "")});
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
                << tool << " is not installed (scripts/setup.sh installs it)";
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
    // Runs ver2-monitor for the PC in a scenario (once: one pass, and waits for it).
    void simulate(const std::string& name, const std::string& scenario, bool once = false) {
        Pc& p = pc(name);
        if (p.monitor) {
            EXPECT_TRUE(p.monitor->stop()) << p.monitor->log();
        }
        std::vector<std::string> argv = {kMonitor,          "--simulate", scenario,
                                         "--interval",      "1",          "--out",
                                         p.values.string(), "--textfile", p.textfile.string()};
        if (once) argv.push_back("--once");
        p.monitor = std::make_unique<Process>(argv, dir.path() / (name + "-monitor.log"));
        if (once) {
            EXPECT_TRUE(eventually([&] { return !p.monitor->running(); }, 10s));
            p.monitor.reset();
        }
    }

    void writePrometheusConfig(const std::set<std::string>& scraped) {
        std::ofstream f(dir.path() / "prometheus.yml");
        f << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
          << "rule_files:\n  - " << (dir.path() / "ver2-alerts.yml").string() << "\n"
          << "alerting:\n  alertmanagers:\n    - static_configs:\n"
          << "        - targets: ['127.0.0.1:" << alertmanagerPort << "']\n"
          << "scrape_configs:\n  - job_name: node\n    static_configs:\n";
        for (const std::string& name : scraped)
            f << "      - targets: ['127.0.0.1:" << pcs[name].port << "']\n"
              << "        labels: {instance: " << name << "}\n";
    }

    void startServers() {
        // The shipped rules with the waits shortened: 1 and 15 minutes of `for` become 2 s,
        // 15 minutes of keep_firing_for become 10 s.
        std::string rules = slurp(kSource + "/monitor/prometheus/ver2-alerts.yml");
        rules = replaced(rules, "keep_firing_for: 15m\n", "keep_firing_for: 10s\n");
        rules = replaced(replaced(rules, " for: 1m\n", " for: 2s\n"), " for: 15m\n", " for: 2s\n");
        ASSERT_NE(rules.find("keep_firing_for: 10s"), std::string::npos);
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
            writePrometheusConfig(names);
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
    int prometheusPort = 0, alertmanagerPort = 0;
    std::unique_ptr<Process> prometheus, alertmanager;
};

TEST_F(PlantAlerts, OneNotificationPerIncidentInhibitedOnesAbsentResolvedOnesSent) {
    // grey: its monitor died 25 minutes ago with a failed disk in its file; flap: a fan that
    // fails, recovers and fails again; ups: mains lost, the charge running down to 5 %;
    // dead: a failed disk, then its monitor stops.
    simulate("grey", "disk-failing", true);
    std::filesystem::last_write_time(
        pc("grey").textfile / "ver2.prom",
        std::filesystem::file_time_type::clock::now() - std::chrono::minutes(25));
    simulate("flap", "fan-failure");
    simulate("ups", "ups-on-battery");
    simulate("dead", "disk-failing");
    startServers();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(eventually(
        [&] {
            return told("Ver2ItemFailure", "flap", "firing") &&
                   told("Ver2ItemFailure", "dead", "firing") &&
                   told("Ver2UpsChargeLow", "ups", "firing") &&
                   told("Ver2MonitorSilent", "grey", "firing");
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
    ASSERT_TRUE(eventually(
        [&] {
            return told("Ver2ItemFailure", "flap", "resolved") &&
                   told("Ver2MonitorSilent", "dead", "firing");
        },
        60s))
        << everything();
    // dead's disk alert outlives the silence by keep_firing_for and resolves while held back.
    std::this_thread::sleep_for(12s);

    // grey and dead are retired: out of the scrape configuration, their alerts resolve.
    std::set<std::string> kept = {"flap", "ups"};
    writePrometheusConfig(kept);
    prometheus->signal(SIGHUP);
    ASSERT_TRUE(eventually(
        [&] {
            return told("Ver2MonitorSilent", "grey", "resolved") &&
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
    // One notification per incident, and its resolution.
    EXPECT_EQ(byAlert["Ver2ItemFailure flap fans"],
              (std::vector<std::string>{"firing", "resolved"}))
        << log;
    EXPECT_EQ(byAlert["Ver2MonitorSilent grey "], (std::vector<std::string>{"firing", "resolved"}))
        << log;
    EXPECT_EQ(byAlert["Ver2MonitorSilent dead "], (std::vector<std::string>{"firing", "resolved"}))
        << log;
    EXPECT_EQ(byAlert["Ver2UpsChargeLow ups "], std::vector<std::string>{"firing"}) << log;
    // The PC silent from the start never pages for the failed disk in its old file.
    for (const Notified& n : all)
        EXPECT_FALSE(n.instance == "grey" && n.alertname != "Ver2MonitorSilent") << log;
    // One low UPS is one critical page (its item in failure below 20 % is not a second one).
    std::vector<std::string> critical;
    for (const Notified& n : all)
        if (n.instance == "ups" && n.severity == "critical")
            critical.push_back(n.alertname + " " + n.status);
    EXPECT_EQ(critical, std::vector<std::string>{"Ver2UpsChargeLow firing"}) << log;
    // dead: the disk paged once; while its monitor was silent nothing about its items came.
    EXPECT_EQ(byAlert["Ver2ItemFailure dead harddisk"].front(), "firing") << log;
    std::size_t silentFrom = 0, silentTo = 0;
    for (const Notified& n : all)
        if (n.alertname == "Ver2MonitorSilent" && n.instance == "dead")
            (n.status == "firing" ? silentFrom : silentTo) = n.index;
    for (const Notified& n : all)
        EXPECT_FALSE(n.instance == "dead" && n.alertname != "Ver2MonitorSilent" &&
                     n.index > silentFrom && n.index < silentTo)
            << log;
    EXPECT_EQ(std::count(byAlert["Ver2ItemFailure dead harddisk"].begin(),
                         byAlert["Ver2ItemFailure dead harddisk"].end(), "firing"),
              1)
        << log;

    EXPECT_TRUE(prometheus->stop()) << prometheus->log();
    EXPECT_TRUE(alertmanager->stop()) << alertmanager->log();
}

}  // namespace
