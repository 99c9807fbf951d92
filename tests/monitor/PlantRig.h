// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the plant tests need to run real servers from Debian's packages on 127.0.0.1: programs
// started into a log and stopped by their pid, free ports, plain HTTP, a webhook receiver, the
// dashboard's queries and the PromQL API of Prometheus or VictoriaMetrics.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/TestFiles.h"

// Starts programs as child processes, talks HTTP to them over loopback and turns the Grafana
// dashboard into plain PromQL. A test can take a port from freePort, start a Process on it, wait
// with eventually and quietQuery, then send what dashboardQueries returns through PromApi.
// WebhookReceiver works the other way round: its own thread takes in requests while the test reads
// copies of the bodies under a mutex. The plain HTTP helpers report failure as status 0, whereas
// PromApi's get and query and the receiver record gtest failures. Process and WebhookReceiver
// release what they hold in their destructors, so scope decides how long they live.
extern char** environ;

namespace ver2::test::plant {

using nlohmann::json;
using namespace std::chrono_literals;

// Both macros must be defined wherever this header is included, or it does not compile.
inline const std::string kSource = VER2_SOURCE_DIR;
inline const std::string kMonitor = std::string(VER2_BIN_DIR) + "/ver2-monitor";

// Plain comparisons accept a negative char as it is, where std::isspace would need a cast to
// unsigned char first, and they do not depend on the locale.
inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A program started with stdout and stderr into `log`; stopped (SIGTERM, then SIGKILL) by its
// pid when it goes out of scope.
class Process {
  public:
    // A failed spawn is not reported here: pid_ becomes -1, after which running() and stop()
    // return false and signal() does nothing. The log is truncated at each start, so two processes
    // need two log paths.
    Process(std::vector<std::string> argv, const std::filesystem::path& log) : log_(log) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // File actions run in the order they were added, so descriptor 1 is already the log here.
        // Duplicating it makes both streams share one file offset; opening the log twice would let
        // them overwrite each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args;
        // The pointers refer to the strings of the by-value parameter argv, which live until the
        // constructor returns, long enough for the spawn. The list must end with a null pointer.
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Not a pure query: when the child has ended, this reaps it and drops its exit status. A later
    // stop() then returns false even if the program had ended with status 0.
    bool running() {
        if (pid_ <= 0) return false;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) return pid_ = -1, false;
        return true;
    }
    void signal(int sig) const {
        // The guard matters because kill() with -1 would signal every process the user may signal,
        // and with 0 the test's own process group.
        if (pid_ > 0) kill(pid_, sig);
    }
    // True when SIGTERM ended it: exit status 0, or the signal's default action (the node
    // exporter has no handler). False when it had to be killed, failed, or never ran.
    bool stop() {
        if (pid_ <= 0) return false;
        kill(pid_, SIGTERM);
        int status = 0;
        // 200 rounds of 50 ms give the program about 10 s to end by itself. The non-blocking wait
        // also reaps it, and pid_ is cleared at once so that no later call can signal a reused
        // pid.
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                       (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
            }
            std::this_thread::sleep_for(50ms);
        }
        kill(pid_, SIGKILL);
        // SIGKILL cannot be caught, so this wait may block; it leaves no zombie behind.
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return false;
    }
    std::string log() const { return slurp(log_); }

  private:
    pid_t pid_ = -1;
    std::filesystem::path log_;
};

// Binds to port 0, which makes the kernel pick an unused port, and reads the choice back with
// getsockname. The socket is closed before returning so that the server under test can bind the
// port itself. Returns 0 when binding fails.
inline int freePort() {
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

// One HTTP/1.0 request on 127.0.0.1 (no chunked replies); returns the status code and the
// body, status 0 when nothing answers.
inline std::pair<int, std::string> httpRequest(int port, const std::string& method,
                                               const std::string& target,
                                               const std::string& body = "") {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    timeval timeout{10, 0};
    // Limits each single recv to 10 s, not the whole reply.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return {0, ""};
    }
    const std::string request =
        method + " " + target +
        " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    // MSG_NOSIGNAL turns a connection closed by the server into an error return; without it
    // SIGPIPE would end the test program. A partial send counts as no answer.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        close(fd);
        return {0, ""};
    }
    std::string reply;
    char buf[8192];
    // The reply is read until the server closes the connection, which is how an HTTP/1.0 exchange
    // ends, so Content-Length need not be parsed.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
    close(fd);
    const auto start = reply.find("\r\n\r\n");
    // Anything that is not a complete HTTP header gives status 0 too, but with the raw text, so
    // that a failing test can show it.
    if (reply.rfind("HTTP/1.", 0) != 0 || start == std::string::npos) return {0, reply};
    // "HTTP/1.1 " is 9 characters long, so atoi starts at the status code: "HTTP/1.1 200 OK" gives
    // 200. The 4 skips the blank line's "\r\n\r\n".
    return {std::atoi(reply.c_str() + 9), reply.substr(start + 4)};
}

inline std::pair<int, std::string> httpGet(int port, const std::string& target) {
    return httpRequest(port, "GET", target);
}

inline std::string urlEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: as a negative char, 0xC3 would give a negative index into hex.
    // Here it becomes "%C3", and a space (0x20) becomes "%20".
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

// Polls `done` every 100 ms until it holds or `timeout` has passed; true when it held.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it runs at least once even with a zero timeout.
    // The time it takes itself is not cut short.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// An HTTP endpoint on 127.0.0.1 at a free port that keeps the JSON body of every POST it gets
// (Alertmanager's webhook notifications) and answers 200.
class WebhookReceiver {
  public:
    // The socket is listening and port_ is set before the thread starts, so port() is valid as
    // soon as the constructor returns and needs no lock. It stays 0 if the setup failed.
    WebhookReceiver() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 16) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~WebhookReceiver() {
        // The order matters: serve() still uses fd_ until the join returns. An idle thread notices
        // stop_ within one 100 ms poll.
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    WebhookReceiver(const WebhookReceiver&) = delete;
    WebhookReceiver& operator=(const WebhookReceiver&) = delete;

    int port() const { return port_; }
    // Returns a copy, so the caller can go through it without a lock while more notifications
    // arrive.
    std::vector<json> received() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

  private:
    // Connections are handled one after another on this thread.
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            timeval timeout{5, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            std::string request;
            char buf[8192];
            // Total request size in bytes, unknown (npos) until the header is complete. With the
            // blank line at offset 100 and Content-Length 50 it becomes 100 + 4 + 50 = 154, and
            // reading stops there, since the client may keep the connection open for the reply.
            std::size_t want = std::string::npos;
            for (ssize_t n; (want == std::string::npos || request.size() < want) &&
                            (n = recv(c, buf, sizeof buf, 0)) > 0;) {
                request.append(buf, n);
                const auto head = request.find("\r\n\r\n");
                if (want == std::string::npos && head != std::string::npos) {
                    // Header names are case-insensitive, so the search runs on a lower-case copy;
                    // the request itself keeps its case for the JSON body. "content-length:" has
                    // 15 characters, hence the offset below.
                    std::string lower = request.substr(0, head);
                    std::transform(lower.begin(), lower.end(), lower.begin(),
                                   [](unsigned char ch) { return std::tolower(ch); });
                    const auto at = lower.find("content-length:");
                    want = head + 4 +
                           (at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15)));
                }
            }
            const auto head = request.find("\r\n\r\n");
            if (head != std::string::npos) {
                try {
                    // An empty body is not valid JSON either, so it also counts as a test failure.
                    // The body is stored before the reply goes out: once a sender has its 200,
                    // received() includes it.
                    const json body = json::parse(request.substr(head + 4));
                    std::lock_guard lock(mutex_);
                    bodies_.push_back(body);
                } catch (const json::exception&) {
                    ADD_FAILURE() << "not JSON: " << request;
                }
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(c);
        }
    }

    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<json> bodies_;
    std::thread thread_;
};

// label_values(<expression>, <label>): the expression and the label (a word), or nothing.
inline std::optional<std::pair<std::string, std::string>> labelValuesOf(const std::string& q) {
    const std::string head = "label_values(";
    if (q.size() < head.size() + 1 || q.compare(0, head.size(), head) != 0 || q.back() != ')')
        return std::nullopt;
    const std::string inner = q.substr(head.size(), q.size() - head.size() - 1);
    // The last comma separates the label, because a selector may hold commas of its own:
    // label_values(up{a="1",b="2"}, job) gives up{a="1",b="2"} and job. Without a label argument,
    // the part after the last comma is b="2"}, which fails the word test below.
    const auto comma = inner.rfind(',');
    if (comma == std::string::npos || comma == 0) return std::nullopt;
    std::size_t at = comma + 1;
    while (at < inner.size() && isSpace(inner[at])) ++at;
    const std::string label = inner.substr(at);
    const auto isWord = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    if (label.empty() || !std::all_of(label.begin(), label.end(), isWord)) return std::nullopt;
    return std::pair{inner.substr(0, comma), label};
}

inline json dashboard() {
    return json::parse(slurp(kSource + "/monitor/grafana/ver2-plant.json"));
}

// A dashboard expression with every variable ("$site", "$instance", ...) replaced by its
// "All" value, or by `values` where given.
inline std::string withVariables(
    std::string expr, const std::vector<std::pair<std::string, std::string>>& values = {}) {
    // The given values go first: a name replaced here no longer occurs when the dashboard's
    // defaults are filled in.
    for (const auto& [name, value] : values) expr = replaced(expr, "$" + name, value);
    const json d = dashboard();
    for (const json& v : d.at("templating").at("list"))
        expr = replaced(expr, "$" + v.at("name").get<std::string>(), v.value("allValue", ".*"));
    return expr;
}

// Every PromQL expression of the dashboard, by panel title and query letter ("Problems A"):
// panel targets, and the query variables' label_values() and query_result() as queries.
inline std::vector<std::pair<std::string, std::string>> dashboardQueries(
    const std::vector<std::pair<std::string, std::string>>& values = {}) {
    const json d = dashboard();
    std::vector<std::pair<std::string, std::string>> exprs;
    // A panel without targets contributes nothing instead of throwing.
    for (const json& p : d.at("panels"))
        for (const json& t : p.value("targets", json::array()))
            exprs.emplace_back(
                p.at("title").get<std::string>() + " " + t.at("refId").get<std::string>(),
                withVariables(t.at("expr"), values));
    for (const json& v : d.at("templating").at("list")) {
        if (v.at("type") != "query") continue;
        const std::string q = v.at("query").at("query");
        // Neither function is PromQL, so each is translated: label_values(up, job) becomes group
        // by(job) (up), one series per label value, and query_result(X) becomes X.
        const auto m = labelValuesOf(q);
        const std::string name = "variable " + v.at("name").get<std::string>();
        const std::string result = "query_result(";
        if (!m && q.rfind(result, 0) == 0 && q.back() == ')')
            exprs.emplace_back(
                name, withVariables(q.substr(result.size(), q.size() - result.size() - 1), values));
        else if (!m)
            exprs.emplace_back(name, q);  // reported as a failing query
        else
            exprs.emplace_back(
                name, withVariables("group by(" + m->second + ") (" + m->first + ")", values));
    }
    return exprs;
}

// The PromQL API of a server on 127.0.0.1 (Prometheus, VictoriaMetrics).
struct PromApi {
    int port = 0;

    // The checks do not stop the test: a bad answer is recorded and an empty object returned,
    // which query() turns into an empty array.
    json get(const std::string& target) const {
        const auto [status, body] = httpGet(port, "/api/v1/" + target);
        EXPECT_EQ(status, 200) << target << "\n" << body;
        try {
            return json::parse(body);
        } catch (const json::exception&) {
            ADD_FAILURE() << target << ": not JSON: " << body;
            return json::object();
        }
    }
    json query(const std::string& expr) const {
        const json r = get("query?query=" + urlEncode(expr));
        EXPECT_EQ(r.value("status", ""), "success") << expr << "\n" << r.dump();
        return r.contains("data") ? r["data"]["result"] : json::array();
    }
    // The result without complaining while a server is still starting (for polling).
    json quietQuery(const std::string& expr) const {
        // Records no gtest failure, because one recorded during polling would stay even if a later
        // attempt succeeded.
        const auto [status, body] = httpGet(port, "/api/v1/query?query=" + urlEncode(expr));
        if (status != 200) return json::array();
        try {
            const json r = json::parse(body);
            return r.contains("data") ? r["data"]["result"] : json::array();
        } catch (const json::exception&) {
            return json::array();
        }
    }
};

// "a=1,b=2" of the result's labels named in `labels`, sorted by the caller's order.
inline std::string labelsOf(const json& sample, const std::vector<std::string>& labels) {
    std::string s;
    // A label the sample lacks still appears, with an empty value: labels a and b on a sample with
    // just a=1 give "a=1,b=".
    for (const std::string& l : labels)
        s += (s.empty() ? "" : ",") + l + "=" + sample["metric"].value(l, "");
    return s;
}

}  // namespace ver2::test::plant
