// SPDX-License-Identifier: Apache-2.0
#include "monitor/Nut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>

namespace ver2::monitor {

// Splits at blanks; a quoted part becomes one word without its quotes. An empty pair of quotes
// still gives an empty word, so a variable with an empty value keeps its four words and passes the
// count check in collect.
std::vector<std::string> nutWords(const std::string& line) {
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
                // Steps over the backslash so that the next character is taken literally, even a
                // quote. A backslash at the very end of the line has nothing to escape and is
                // kept.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w += line[i];
            }
            // Passes the closing quote. If the quote was never closed, i ends beyond the line,
            // which the outer loop's comparison tolerates.
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ') w += line[i++];
        }
        out.push_back(std::move(w));
    }
    return out;
}

// Cuts at the first '@' and then separates host and port. Parts that are not given keep the
// defaults of UpsName, so a bare "ups" means localhost and port 3493.
std::optional<UpsName> splitUpsName(const std::string& name) {
    UpsName n;
    const std::size_t at = name.find('@');
    n.ups = name.substr(0, at);
    if (n.ups.empty()) return std::nullopt;
    if (at == std::string::npos) return n;
    const std::string where = name.substr(at + 1);
    std::size_t portAt = std::string::npos;
    if (!where.empty() && where[0] == '[') {  // an IPv6 address
        const std::size_t close = where.find(']');
        if (close == std::string::npos) return std::nullopt;
        // For "ups@[::1]:3493", close is 4, the host is "::1" and portAt is 6. With nothing after
        // the bracket, portAt stays npos and the default port holds.
        n.host = where.substr(1, close - 1);
        if (close + 1 < where.size()) {
            if (where[close + 1] != ':') return std::nullopt;
            portAt = close + 2;
        }
    } else {
        // An IPv6 address without brackets is refused here: "fe80::1" splits into host "fe80" and
        // port ":1", which is not all digits.
        const std::size_t colon = where.find(':');
        n.host = where.substr(0, colon);
        if (colon != std::string::npos) portAt = colon + 1;
    }
    if (n.host.empty()) return std::nullopt;
    if (portAt != std::string::npos) {
        const std::string port = where.substr(portAt);
        // Digits are checked first because strtol would accept blanks and signs. Five digits at
        // most keep the number well inside a long; "99999" passes here and is refused by the range
        // check.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const long p = std::strtol(port.c_str(), nullptr, 10);
        if (p < 1 || p > 65535) return std::nullopt;
        n.port = static_cast<uint16_t>(p);
    }
    return n;
}

// Turns the status words into one level and one text, starting from the charge and the configured
// limits. A missing battery.charge is no fault: the reading then simply has no value.
std::optional<Reading> upsReading(const std::map<std::string, std::string>& vars,
                                  const std::string& ups, const Config& config,
                                  std::vector<Notice>& notices) {
    const auto status = vars.find("ups.status");
    if (status == vars.end()) return std::nullopt;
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
        const double v = std::strtod(charge->second.c_str(), &end);
        // An unmoved end means that strtod found no number. Text such as "nan" does parse, which
        // is why plausible is asked as well.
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
    // Must come before the checks below: these two words are not in kKnown and would be reported
    // as unknown. The early return also drops the other status words and the battery replacement
    // notice.
    if (has("WAIT") || has("NOCOMM")) {
        // The driver has no data from the UPS yet, or has lost it: its charge is none.
        r.flagLevel = kWarning,
        r.flagText = has("NOCOMM") ? "no communication with the UPS" : "gives no current data";
        r.value.reset(), r.unreadable = false;
        return r;
    }
    // Keeps the highest level and joins the texts. "OB LB" gives "battery low, on battery" at
    // kFailure, because LB stands before OB in kStates whatever the order in the status.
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
                flag(kWarning, "unknown status " + echoed(w) +
                                   (set.size() > 1 ? " (" + shown + ")" : std::string()));
            }
        // "CHRG" alone ends up here. OFF and FSD are excepted because they have already been
        // flagged, and an unknown word has already given its own warning.
        if (!unknown && !has("OL") && !has("OB") && !has("OFF") && !has("FSD"))
            flag(kWarning, "status " + shown + " is neither on line nor on battery");
    }
    // Only a notice: flagLevel stays as it is, so "OL RB" adds a maintenance message without
    // making the UPS a warning.
    if (has("RB"))
        notices.push_back(
            {kSymMaintenance, "nut-rb " + ups, r.name + ": battery needs replacement"});
    return r;
}

namespace {

// A pass's use of the link, from its first call to its last.
class InUse {
  public:
    // Pairs enter with leave on every way out of the scope, including the early returns in
    // collect.
    explicit InUse(NutLink& link) : link_(link) { link_.enter(); }
    ~InUse() { link_.leave(); }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

  private:
    NutLink& link_;
};

}  // namespace

std::unique_ptr<Source> makeNutSource(const SourceSetting& setting) {
    return std::make_unique<NutSource>(setting.config, makeNutLink());
}

// config is kept by reference and must outlive the source. configure runs in the body because it
// reads config_ and localPort_, which must be set by then.
NutSource::NutSource(const Config& config, std::unique_ptr<NutLink> link, uint16_t localPort,
                     std::chrono::seconds probeEvery)
    : config_(config), link_(std::move(link)), localPort_(localPort), probeEvery_(probeEvery) {
    configure();
}

// Sets the target from the configuration alone and leaves the connection untouched. An empty ups_
// means that connect has to ask the server for a name.
void NutSource::configure() {
    host_ = "localhost", ups_.clear(), port_ = localPort_, explicitUps_ = false;
    if (config_.nut.empty()) return;
    explicitUps_ = true;
    // The configuration checks the name; one that does not split is asked for as it stands.
    if (const auto name = splitUpsName(config_.nut)) {
        ups_ = name->ups, host_ = name->host, port_ = name->port;
    } else {
        ups_ = config_.nut, port_ = 3493;
    }
}

void NutSource::reconfigure() {
    const std::string host = host_, ups = ups_;
    const uint16_t port = port_;
    configure();
    // Forgets the last fruitless look, so the next pass tries at once instead of waiting out
    // probeEvery_.
    probed_.reset();
    if (host != host_ || port != port_ || (explicitUps_ && ups != ups_)) {
        InUse use(*link_);
        disconnect();
        seen_.clear(), last_.reset();  // another UPS: the old one is not "lost"
    }
}

std::chrono::milliseconds NutSource::deadline() const {
    return std::chrono::seconds(config_.toolTimeout);
}

NutSource::~NutSource() {
    InUse use(*link_);
    link_->close();
}

// A name found through LIST UPS is dropped with the connection, so the next connect asks again, as
// the server may then list another UPS. A configured name stays.
void NutSource::disconnect() {
    link_->close();
    open_ = false;
    if (!explicitUps_) ups_.clear();
}

// Opens the link and, if no name is known, takes the first one listed. A failure after the open
// goes through disconnect, so open_ is never left true without a UPS name to ask for.
bool NutSource::connect(Clock::time_point deadline, std::string& why) {
    if (!link_->open(host_, port_, deadline, why)) return false;
    open_ = true;
    if (ups_.empty()) {  // the first UPS the server knows
        std::vector<std::string> lines;
        if (!list("LIST UPS", lines, deadline, why)) return disconnect(), false;
        for (const std::string& l : lines)
            if (const auto w = nutWords(l); w.size() >= 2 && w[0] == "UPS") {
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

// Appends to lines without clearing them, so a caller that repeats a request must empty the vector
// first. After a false return the rest of the answer may still be on its way, and only some ERR
// answers leave the connection fit for reuse.
bool NutSource::list(const std::string& request, std::vector<std::string>& lines,
                     Clock::time_point deadline, std::string& why) {
    if (!link_->send(request, deadline, why)) return false;
    for (std::string line;;) {
        // Checked per line because each receive may succeed in time while a server goes on sending
        // without an END.
        if (Clock::now() >= deadline) {
            why = "no answer";
            return false;
        }
        if (!link_->receive(line, deadline, why)) return false;
        const auto w = nutWords(line);
        if (!w.empty() && w[0] == "ERR") {
            // "ERR DATA-STALE" gives "DATA-STALE", the bare word that collect compares with.
            why = w.size() > 1 ? w[1] : "ERR";
            return false;
        }
        if (!w.empty() && w[0] == "END") return true;
        if (w.empty() || w[0] == "BEGIN") continue;
        if (lines.size() == kMaxLines) {
            why = "an answer of more than " + std::to_string(kMaxLines) + " lines";
            return false;
        }
        lines.push_back(std::move(line));
    }
}

// Gets the variables over the kept or a new connection, then adds one reading: the UPS's state, a
// warning about its loss, or the last reading when stopped. Only an automatic search that has
// never found a UPS adds nothing.
void NutSource::collect(Snapshot& out, Clock::time_point) {
    if (!explicitUps_ && seen_.empty() && probed_ && Clock::now() - *probed_ < probeEvery_)
        return;  // no local upsd a moment ago: no UPS, as then
    InUse use(*link_);
    // One deadline covers both attempts, including connecting and LIST UPS, so a retry does not
    // double the wait.
    const auto deadline = Clock::now() + std::chrono::seconds(config_.toolTimeout);
    const std::string where = host_ + ":" + std::to_string(port_);
    std::string why;
    std::vector<std::string> lines;
    bool ok = false, answered = false;
    // A kept connection that upsd has closed (restarted) fails at once: then one new try.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        // Noted before connecting: a failure on a connection made in this same attempt is not
        // retried, since only an old one may have gone stale between passes.
        const bool fresh = !open_;
        if (!open_ && !connect(deadline, why)) break;
        answered = true;
        lines.clear();
        ok = list("LIST VAR " + ups_, lines, deadline, why);
        if (!ok && why == kNutStopping) break;
        // These answers come from a working server and concern the UPS or the access to it. A new
        // connection would change nothing, so this one is kept for the next pass.
        if (ok || why == "DATA-STALE" || why == "DRIVER-NOT-CONNECTED" || why == "UNKNOWN-UPS" ||
            why == "ACCESS-DENIED")
            break;
        disconnect();
        if (fresh || Clock::now() >= deadline) break;
    }
    if (!ok && why == kNutStopping) {
        // Cut short by a stop: the connection is mid-answer, and this pass says what the last
        // one said rather than trouble of upsd's.
        disconnect();
        if (last_) out.readings.push_back(*last_);
        return;
    }
    // disconnect may have cleared a discovered name; seen_ then keeps the warning under the same
    // id as the earlier readings.
    const std::string ups = !ups_.empty() ? ups_ : !seen_.empty() ? seen_ : "UPS";
    const std::string name = ups + "@" + where;
    if (!answered && !explicitUps_ && seen_.empty()) {  // no local upsd: no UPS, not an error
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
        // The line VAR myups battery.charge "35" gives four words, and stores "35" under
        // "battery.charge". Should a name come twice, the later value wins.
        for (const std::string& l : lines)
            if (const auto w = nutWords(l); w.size() >= 4 && w[0] == "VAR") vars[w[2]] = w[3];
        if (auto r = upsReading(vars, ups_, config_, out.notices)) {
            // Copied before the move below, so that a pass cut short by a stop can repeat it.
            last_ = *r;
            out.readings.push_back(std::move(*r));
            // Set only after a reading with a status. From then on a silent server is a warning,
            // and the probe pause no longer applies.
            seen_ = ups_;
            return;
        }
        why = "no ups.status";
    }
    // Reached by every failure that is not a stop or a fruitless search. The reading has the same
    // id and name as a good one but no value, so the loss shows on the same UPS.
    const SensorRule* rule = config_.ruleFor("nut", "nut", ups, "");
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
    // The warning is remembered too, so a stop during the next pass repeats it rather than an
    // older good state.
    last_ = r;
    out.readings.push_back(std::move(r));
}

}  // namespace ver2::monitor
