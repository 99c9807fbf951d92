// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/Nut.h"

#include <signal.h>
#include <sys/time.h>
#include <upsclient.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>

#include "monitor/sources/Attribute.h"

namespace ver2::monitor {
namespace {

using Clock = std::chrono::steady_clock;

// The words of one protocol line; a quoted word may hold blanks and \" or \\ escapes.
std::vector<std::string> words(const std::string& line) {
    // Splits at blanks only, so a line such as VAR ups battery.charge "35" gives the four words
    // VAR, ups, battery.charge and 35. An empty quoted word "" still counts as a word, which keeps
    // the positions of later words right.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string w;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // The character after a backslash is taken as it stands, so an escaped quote does
                // not end the word. A backslash at the very end of the line has nothing to escape
                // and is kept.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w += line[i];
            }
            // Steps over the closing quote. If the quote was never closed, i ends up past the size
            // and the outer loop stops with what was collected.
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ') w += line[i++];
        }
        out.push_back(std::move(w));
    }
    return out;
}

// SIGPIPE blocked while the socket is used: a upsd that went away must not end the service.
class NoSigpipe {
  public:
    // The mask belongs to the calling thread, so the guard must be destroyed on the thread that
    // made it. The previous mask is kept in old_ because the signal may have been blocked before.
    NoSigpipe() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~NoSigpipe() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // A SIGPIPE raised meanwhile is still pending and would be delivered as soon as the old
        // mask is back. The zero timeout takes it off without waiting, and the loop ends when none
        // is left.
        const timespec none{0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

  private:
    sigset_t old_;
};

// What went wrong on the socket, in the words an operator looks for; the timeout itself is said
// by the caller ("no answer ... within N s").
std::string trouble(UPSCONN_t& conn) {
    const int err = upscli_upserror(&conn);
    if (err == UPSCLI_ERR_CONNFAILURE && conn.syserrno == ECONNREFUSED)
        return "connection refused: upsd is not running there";
    // A connect that ran out of time shows up as one of these errno values. The words must stay
    // exactly "no answer", since collect() compares them to choose its text with the number of
    // seconds.
    if (err == UPSCLI_ERR_CONNFAILURE &&
        (conn.syserrno == ETIMEDOUT || conn.syserrno == EINPROGRESS || conn.syserrno == 0))
        return "no answer";
    // A failed read without a system error is counted as the other end having closed.
    if (err == UPSCLI_ERR_SRVDISC || (err == UPSCLI_ERR_RECVFAILURE && conn.syserrno == 0))
        return "upsd closed the connection";
    if (err == UPSCLI_ERR_NOSUCHHOST) return "no such host";
    return upscli_strerror(&conn);
}

time_t secondsLeft(Clock::time_point deadline) {
    // Whole seconds for libupsclient, rounded up and at least 1: 2300 ms left gives 3, and a
    // deadline already passed gives 1. A single call may therefore run up to about a second past
    // the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max<time_t>(1, static_cast<time_t>((left.count() + 999) / 1000));
}

}  // namespace

std::optional<Reading> upsReading(const std::map<std::string, std::string>& vars,
                                  const std::string& ups, const Config& config,
                                  std::vector<Notice>& notices) {
    const auto status = vars.find("ups.status");
    if (status == vars.end()) return std::nullopt;
    // The status is compared word by word, not as a substring: "OB DISCHRG" holds the flags OB and
    // DISCHRG.
    std::istringstream flags(status->second);
    const std::vector<std::string> set{std::istream_iterator<std::string>(flags), {}};
    const auto has = [&](const char* f) {
        return std::find(set.begin(), set.end(), f) != set.end();
    };

    const SensorRule* rule = config.ruleFor("nut", "nut", ups, "");
    Reading r;
    r.item = Item::Ups, r.unit = Unit::Percent, r.charge = true;
    r.id = "nut/" + ups;
    r.name = rule && rule->label ? *rule->label : "UPS";
    if (const auto charge = vars.find("battery.charge"); charge != vars.end()) {
        char* end = nullptr;
        // No digits at the start leaves end at the beginning, which marks the charge unreadable,
        // as does a number that is not plausible as a percentage. Text after the number is
        // ignored, so "35 %" reads as 35. A UPS without battery.charge has no value but is not
        // unreadable.
        const double v = std::strtod(charge->second.c_str(), &end);
        if (end != charge->second.c_str() && plausible(v, Unit::Percent)) {
            r.value = v;
        } else {
            r.unreadable = true;
            r.unreadableText = "battery.charge '" + echoed(charge->second) + "' is no charge";
        }
    }
    r.limits = mergedLimits(rule, {}, config.defaults[int(Item::Ups)]);

    // Most severe first: the texts are joined in this order.
    std::string alarm = "alarm";
    if (const auto a = vars.find("ups.alarm"); a != vars.end() && !a->second.empty())
        alarm += " (" + a->second + ")";
    // With "OB LB" the text becomes "battery low, on battery" and the level is the larger of the
    // two. The order of the rows matters only for the text.
    const struct {
        const char* flag;
        int level;
        std::string text;
    } kStates[] = {
        {"FSD", kFailure, "forced shutdown"}, {"OFF", kFailure, "off"},
        {"LB", kFailure, "battery low"},      {"OB", kWarning, "on battery"},
        {"OVER", kWarning, "overload"},       {"BYPASS", kWarning, "on bypass"},
        {"ALARM", kWarning, alarm},
    };
    // Returns before the other flags are looked at, because they would describe old data. That is
    // also why WAIT and NOCOMM are not in kKnown below.
    if (has("WAIT") || has("NOCOMM")) {
        // The driver has no data from the UPS yet, or has lost it: its charge is none.
        r.flagLevel = kWarning,
        r.flagText = has("NOCOMM") ? "no communication with the UPS" : "gives no current data";
        r.value.reset(), r.unreadable = false;
        return r;
    }
    // Keeps the highest level met so far and appends the text, so several states end up in one
    // reading.
    const auto flag = [&r](int level, const std::string& text) {
        r.flagLevel = std::max(r.flagLevel, level);
        r.flagText += (r.flagText.empty() ? "" : ", ") + text;
    };
    for (const auto& s : kStates)
        if (has(s.flag)) flag(s.level, s.text);
    // Only a state known to be fine is fine: an empty status, one that is neither on line nor
    // on battery, and a word this service does not know are warnings that name the status.
    static const std::set<std::string> kKnown = {
        "OL",  "OB",   "LB",   "HB",    "RB",  "CHRG",  "DISCHRG", "BYPASS", "CAL",
        "OFF", "OVER", "TRIM", "BOOST", "FSD", "ALARM", "TEST",    "ECO"};
    const std::string shown = echoed(status->second);
    if (set.empty()) {
        flag(kWarning, "empty status");
    } else {
        bool unknown = false;
        for (const std::string& w : set)
            if (!kKnown.count(w)) {
                unknown = true;
                // The whole status follows in brackets only when there are other words: "OL FOO"
                // names FOO and then the full status, while "FOO" alone is not repeated.
                flag(kWarning, "unknown status " + echoed(w) +
                                   (set.size() > 1 ? " (" + shown + ")" : std::string()));
            }
        // CHRG alone ends here, for example. OFF and FSD are excluded because they already have
        // their own failure text, and an unknown word has already raised a warning.
        if (!unknown && !has("OL") && !has("OB") && !has("OFF") && !has("FSD"))
            flag(kWarning, "status " + shown + " is neither on line nor on battery");
    }
    // A worn battery does not change the level of the reading; it is reported beside it as a
    // notice.
    if (has("RB"))
        notices.push_back(
            {kSymMaintenance, "nut-rb " + ups, r.name + ": battery needs replacement"});
    return r;
}

// Owns the library's connection and closes it on destruction, also after a failed connect. Closing
// can write to the socket, so the places that drop a Connection hold a NoSigpipe first.
struct NutSource::Connection {
    UPSCONN_t conn{};
    ~Connection() { upscli_disconnect(&conn); }
};

std::unique_ptr<Source> makeNutSource(const SourceSetting& setting) {
    return std::make_unique<NutSource>(setting.config);
}

// The configuration is kept by reference and must outlive the source. A changed server or UPS name
// takes effect through reconfigure(), a changed toolTimeout at the next pass.
NutSource::NutSource(const Config& config, uint16_t localPort, std::chrono::seconds probeEvery)
    : config_(config), localPort_(localPort), probeEvery_(probeEvery) {
    configure();
}

void NutSource::configure() {
    // Starts from the automatic case: the local upsd and an empty ups_, which tells connect() to
    // ask the server for a name.
    host_ = "localhost", ups_.clear(), port_ = localPort_, explicitUps_ = false;
    if (config_.nut.empty()) return;
    char *ups = nullptr, *host = nullptr;
    uint16_t port = 3493;
    explicitUps_ = true;
    // The library allocates both strings, so they are copied and then released with free(). They
    // start as null, which free() accepts, in case they were not set.
    if (upscli_splitname(config_.nut.c_str(), &ups, &host, &port) == 0) {
        ups_ = ups ? ups : "";
        host_ = host ? host : "localhost";
        port_ = port;
    } else {
        // A setting that cannot be split is used whole as a UPS name on localhost and localPort_.
        ups_ = config_.nut;
    }
    std::free(ups);
    std::free(host);
}

void NutSource::reconfigure() {
    const std::string host = host_, ups = ups_;
    const uint16_t port = port_;
    configure();
    // Forgets the last unsuccessful look, so the next pass tries at once instead of waiting out
    // probeEvery_.
    probed_.reset();
    if (host != host_ || port != port_ || (explicitUps_ && ups != ups_)) {
        NoSigpipe guard;
        conn_.reset();
        seen_.clear();  // another UPS: the old one is not "lost"
    }
}

std::chrono::milliseconds NutSource::deadline() const {
    return std::chrono::seconds(config_.toolTimeout);
}

NutSource::~NutSource() {
    NoSigpipe guard;
    conn_.reset();
}

void NutSource::disconnect() {
    conn_.reset();
    // A name that came from the server is asked for again on the next connect, as a restarted upsd
    // may list another UPS first. A configured name stays.
    if (!explicitUps_) ups_.clear();
}

bool NutSource::connect(Clock::time_point deadline, std::string& why) {
    auto c = std::make_unique<Connection>();
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    // Splits the time left for the library: 2500000 microseconds become 2 s and 500000 us. With
    // nothing left, the next line gives a short try of 0.1 s instead of a zero or negative
    // timeout.
    timeval tv{static_cast<time_t>(left.count() / 1000000),
               static_cast<suseconds_t>(left.count() % 1000000)};
    if (left.count() <= 0) tv = {0, 100000};
    if (upscli_tryconnect(&c->conn, host_.c_str(), port_, 0, &tv) != 0) {
        why = Clock::now() >= deadline ? "no answer" : trouble(c->conn);
        return false;
    }
    // Must be stored before list() is called, which works on conn_. From here on a failure has to
    // go through disconnect(), so that no half-prepared connection is kept.
    conn_ = std::move(c);
    if (ups_.empty()) {  // the first UPS the server knows
        std::vector<std::string> lines;
        if (!list("LIST UPS", lines, deadline, why)) return disconnect(), false;
        // Answer lines have the form UPS, name, description; the second word of the first such
        // line is taken.
        for (const std::string& l : lines)
            if (const auto w = words(l); w.size() >= 2 && w[0] == "UPS") {
                ups_ = w[1];
                break;
            }
        if (ups_.empty()) {
            why = "no UPS configured";
            return disconnect(), false;
        }
    }
    return true;
}

bool NutSource::list(const std::string& request, std::vector<std::string>& lines,
                     Clock::time_point deadline, std::string& why) {
    // Needs an open conn_. Lines are added to what the caller's vector already holds, which is why
    // collect() clears it before each attempt.
    const std::string out = request + "\n";
    if (upscli_sendline_timeout(&conn_->conn, out.c_str(), out.size(), secondsLeft(deadline)) < 0) {
        why = Clock::now() >= deadline ? "no answer" : trouble(conn_->conn);
        return false;
    }
    for (;;) {
        // Checked before each line, because the timeout of a read covers one line only: a server
        // that sends slowly but steadily would otherwise hold the pass far beyond the deadline.
        if (Clock::now() >= deadline) {
            why = "no answer";
            return false;
        }
        char buf[UPSCLI_NETBUF_LEN];
        if (upscli_readline_timeout(&conn_->conn, buf, sizeof buf, secondsLeft(deadline)) < 0) {
            // A read that timed out is reported by libupsclient as a disconnection.
            why = upscli_upserror(&conn_->conn) == UPSCLI_ERR_DATASTALE ? "DATA-STALE"
                  : Clock::now() >= deadline                            ? "no answer"
                                                                        : trouble(conn_->conn);
            return false;
        }
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const auto w = words(line);
        // For "ERR UNKNOWN-UPS" the reason is the bare word UNKNOWN-UPS, which collect() compares
        // to tell an answer of upsd from trouble on the socket.
        if (!w.empty() && w[0] == "ERR") {
            why = w.size() > 1 ? w[1] : "ERR";
            return false;
        }
        if (!w.empty() && w[0] == "END") return true;
        if (!w.empty() && w[0] != "BEGIN") lines.push_back(line);
    }
}

void NutSource::collect(Snapshot& out, Clock::time_point) {
    if (!explicitUps_ && seen_.empty() && probed_ && Clock::now() - *probed_ < probeEvery_)
        return;  // no local upsd a moment ago: no UPS, as then
    NoSigpipe guard;
    const auto deadline = Clock::now() + std::chrono::seconds(config_.toolTimeout);
    const std::string where = host_ + ":" + std::to_string(port_);
    std::string why;
    std::vector<std::string> lines;
    bool ok = false, answered = false;
    // A kept connection that upsd has closed (restarted) fails at once: then one new try.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        // Only a connection kept from an earlier pass earns a second attempt. One opened just now
        // that fails would most likely fail again, and both attempts share the same deadline.
        const bool fresh = !conn_;
        if (!conn_ && !connect(deadline, why)) break;
        answered = true;
        lines.clear();
        ok = list("LIST VAR " + ups_, lines, deadline, why);
        // With these answers upsd itself is working, so the connection is kept for the next pass.
        // After other failures the stream may be broken or stopped in the middle of an answer, and
        // it is dropped.
        if (ok || why == "DATA-STALE" || why == "DRIVER-NOT-CONNECTED" || why == "UNKNOWN-UPS" ||
            why == "ACCESS-DENIED")
            break;
        disconnect();
        if (fresh || Clock::now() >= deadline) break;
    }

    // disconnect() may have cleared an automatic name. Falling back to seen_ keeps the id of the
    // warning equal to that of the earlier readings.
    const std::string ups = !ups_.empty() ? ups_ : !seen_.empty() ? seen_ : "UPS";
    const std::string name = ups + "@" + where;
    if (!answered && !explicitUps_ && seen_.empty()) {  // no local upsd: no UPS, not an error
        // Starts the waiting time that the check at the top of collect() applies to later passes.
        probed_ = Clock::now();
        present_ = false;
        found_ = "no upsd at " + where + " (" + why + ")";
        return;
    }
    probed_.reset();
    present_ = true;
    found_ = answered ? name : name + ", which does not answer (" + why + ")";
    if (ok) {
        std::map<std::string, std::string> vars;
        // In VAR, UPS name, variable, value the third word is the key and the fourth the value,
        // already without its quotes.
        for (const std::string& l : lines)
            if (const auto w = words(l); w.size() >= 4 && w[0] == "VAR") vars[w[2]] = w[3];
        if (auto r = upsReading(vars, ups_, config_, out.notices)) {
            out.readings.push_back(std::move(*r));
            // From now on a UPS that stops answering is reported as a warning, even when it was
            // found automatically.
            seen_ = ups_;
            return;
        }
        why = "no ups.status";
    }
    const SensorRule* rule = config_.ruleFor("nut", "nut", ups, "");
    // Carries no charge value, only the flag. Id and name are built as in upsReading(), so the
    // warning appears in the place of the usual reading.
    Reading r;
    r.item = Item::Ups, r.unit = Unit::Percent, r.charge = true;
    r.id = "nut/" + ups;
    r.name = rule && rule->label ? *rule->label : "UPS";
    r.flagLevel = kWarning;
    if (why == "DATA-STALE" || why == "DRIVER-NOT-CONNECTED")  // the driver hangs or is gone
        r.flagText = "gives no current data";
    else if (why == "UNKNOWN-UPS")
        r.flagText = "unknown to upsd at " + where;
    else if (why == "no answer")
        r.flagText = "no answer from upsd at " + where + " within " +
                     std::to_string(config_.toolTimeout) + " s";
    else
        r.flagText = "no answer from upsd at " + where + " (" + why + ")";
    out.readings.push_back(std::move(r));
}

}  // namespace ver2::monitor
