// SPDX-License-Identifier: Apache-2.0
// The plant set-up for real: Debian's node exporter reads ver2.prom from a text-file directory,
// Prometheus scrapes it every second with the alert rules loaded, and ver2-monitor runs through
// its simulated scenarios. Both servers listen on 127.0.0.1 at free ports and are stopped by
// their process ids.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "monitor/Simulation.h"
#include "tests/TestFiles.h"

extern char** environ;

namespace {

using ver2::test::replaced;
using ver2::test::slurp;

using nlohmann::json;
using namespace std::chrono_literals;
using ver2::test::shellQuoted;
using ver2::test::TempDir;

const std::string kSource = VER2_SOURCE_DIR;
const std::string kMonitor = std::string(VER2_BIN_DIR) + "/ver2-monitor";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// label_values(<expression>, <label>): the expression and the label (a word), or nothing.
std::optional<std::pair<std::string, std::string>> labelValuesOf(const std::string& q) {
    const std::string head = "label_values(";
    if (q.size() < head.size() + 1 || q.compare(0, head.size(), head) != 0 || q.back() != ')')
        return std::nullopt;
    const std::string inner = q.substr(head.size(), q.size() - head.size() - 1);
    const auto comma = inner.rfind(',');
    if (comma == std::string::npos || comma == 0) return std::nullopt;
    std::size_t at = comma + 1;
    while (at < inner.size() && isSpace(inner[at])) ++at;
    const std::string label = inner.substr(at);
    const auto isWord = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    if (label.empty() || !std::all_of(label.begin(), label.end(), isWord)) return std::nullopt;
    return std::pair{inner.substr(0, comma), label};
}

// Lines that start an alert rule ("- alert:" after a line break and any indentation).
long alertRulesIn(const std::string& file) {
    const std::string mark = "- alert:";
    long n = 0;
    for (auto at = file.find(mark); at != std::string::npos; at = file.find(mark, at + 1)) {
        auto back = at;
        bool lineBreak = false;
        while (back > 0 && isSpace(file[back - 1])) lineBreak |= file[--back] == '\n';
        if (lineBreak) ++n;
    }
    return n;
}

// A program started with stdout and stderr into `log`; stopped (SIGTERM, then SIGKILL) by its
// pid when it goes out of scope.
class Process {
  public:
    Process(std::vector<std::string> argv, const std::filesystem::path& log) : log_(log) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running() {
        if (pid_ <= 0) return false;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) return pid_ = -1, false;
        return true;
    }
    // True when SIGTERM ended it: exit status 0, or the signal's default action (the node
    // exporter has no handler). False when it had to be killed, failed, or never ran.
    bool stop() {
        if (pid_ <= 0) return false;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                       (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
            }
            std::this_thread::sleep_for(50ms);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return false;
    }
    std::string log() const { return slurp(log_); }

  private:
    pid_t pid_ = -1;
    std::filesystem::path log_;
};

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        a.sin_port = 0;
    close(fd);
    return ntohs(a.sin_port);
}

// One HTTP/1.0 GET on 127.0.0.1 (no chunked replies); returns the status code and the body,
// status 0 when nothing answers.
std::pair<int, std::string> httpGet(int port, const std::string& target) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return {0, ""};
    }
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        close(fd);
        return {0, ""};
    }
    std::string reply;
    char buf[8192];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
    close(fd);
    const auto body = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.", 0) != 0 || body == std::string::npos) return {0, reply};
    return {std::atoi(reply.c_str() + 9), reply.substr(body + 4)};
}

std::string urlEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Every PromQL expression of the dashboard: panel targets and the variable's query, with the
// variable replaced by its "All" value.
std::vector<std::string> dashboardQueries() {
    const json d = json::parse(slurp(kSource + "/monitor/grafana/ver2-plant.json"));
    std::vector<std::string> exprs;
    for (const json& p : d.at("panels"))
        for (const json& t : p.value("targets", json::array())) exprs.push_back(t.at("expr"));
    for (const json& v : d.at("templating").at("list")) {
        if (v.at("type") != "query") continue;
        const std::string q = v.at("query").at("query");
        const auto m = labelValuesOf(q);
        if (!m) {
            exprs.push_back(q);  // reported as a failing query below
            continue;
        }
        exprs.push_back("group by(" + m->second + ") (" + m->first + ")");
    }
    for (std::string& e : exprs) e = replaced(e, "$instance", ".*");
    return exprs;
}

class Plant : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"prometheus", "prometheus-node-exporter", "promtool"})
            ASSERT_EQ(system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
                << tool << " is not installed (scripts/setup.sh installs it)";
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

    json api(const std::string& target) {
        const auto [status, body] = httpGet(prometheusPort, "/api/v1/" + target);
        EXPECT_EQ(status, 200) << target << "\n" << body;
        try {
            return json::parse(body);
        } catch (const json::exception&) {
            ADD_FAILURE() << target << ": not JSON: " << body;
            return json::object();
        }
    }
    json query(const std::string& expr) {
        const json r = api("query?query=" + urlEncode(expr));
        EXPECT_EQ(r.value("status", ""), "success") << expr << "\n" << r.dump();
        return r.contains("data") ? r["data"]["result"] : json::array();
    }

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
    const auto alerts = alertRulesIn(file);
    EXPECT_EQ(count, alerts);
    EXPECT_GE(count, 5);

    // Every dashboard query runs over the test's time span and finds data.
    // One second past now, so that the last scrape lies inside the range.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count() +
                     1;
    for (const std::string& expr : dashboardQueries()) {
        const json r =
            api("query_range?query=" + urlEncode(expr) + "&start=" + std::to_string(now - window) +
                "&end=" + std::to_string(now) + "&step=1");
        EXPECT_EQ(r.value("status", ""), "success") << expr << "\n" << r.dump();
        EXPECT_FALSE(r.contains("data") && r["data"]["result"].empty()) << "no data: " << expr;
    }

    // The state grid has one cell per item of the PC, here the stale phase's healthy state.
    const json d = json::parse(slurp(kSource + "/monitor/grafana/ver2-plant.json"));
    std::string grid;
    for (const json& p : d["panels"])
        if (p.value("title", "") == "State of every PC") grid = p["targets"][0]["expr"];
    std::map<std::string, std::string> cells;
    for (const json& cell : query(replaced(grid, "$instance", ".*")))
        cells[cell["metric"].value("item", "")] = cell["value"][1];
    EXPECT_EQ(cells, (std::map<std::string, std::string>{{"cmos_battery", "1"},
                                                         {"fans", "1"},
                                                         {"harddisk", "1"},
                                                         {"temperature", "1"},
                                                         {"ups", "1"},
                                                         {"voltage", "1"}}));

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

}  // namespace
