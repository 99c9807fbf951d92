// SPDX-License-Identifier: Apache-2.0
#pragma once
// Network UPS Tools: the UPS state from upsd over NUT's line protocol. One connection is kept
// from pass to pass (a pass starts no process and opens no new connection while upsd answers);
// each pass asks for the UPS's variables, and a pass waits for upsd at most `tool_timeout`
// seconds. What is the same on every system lives here: the name "ups@host:port", the words of
// a protocol line, the LIST ... END exchange, upsd's ERR answers and every message. The
// connection itself is a `NutLink` of the system's (libupsclient on Linux, Winsock on Windows).
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/sources/Source.h"

namespace ver2::monitor {

// The reading of one UPS from its variables ("ups.status" -> "OB DISCHRG", "battery.charge"
// -> "35"); a maintenance notice is added when the UPS asks for a new battery. Nothing when
// the variables have no status.
std::optional<Reading> upsReading(const std::map<std::string, std::string>& vars,
                                  const std::string& ups, const Config& config,
                                  std::vector<Notice>& notices);

// "ups", "ups@host", "ups@host:port", "ups@[v6 address]:port" (the form NUT's own clients
// take): false for a name with no UPS or host before or after its '@', an unclosed '[', or a
// port that is missing after ':' or outside 1 to 65535.
struct UpsName {
    std::string ups, host = "localhost";
    uint16_t port = 3493;
};
std::optional<UpsName> splitUpsName(const std::string& name);

// The words of one protocol line; a quoted word may hold blanks and \" or \\ escapes.
std::vector<std::string> nutWords(const std::string& line);

// One TCP connection to upsd. Each call returns by its deadline; a false return says why in
// the words an operator looks for: "no answer" (the deadline passed), "connection refused:
// upsd is not running there", "upsd closed the connection", "no such host", or the system's
// own text; or kNutStopping when the service was told to stop meanwhile (Windows: a stop must
// not wait for a upsd that hangs), after which the pass repeats the UPS's last reading.
inline constexpr const char* kNutStopping = "stopping";
class NutLink {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~NutLink() = default;
    virtual bool open(const std::string& host, uint16_t port, Clock::time_point deadline,
                      std::string& why) = 0;
    virtual void close() = 0;
    // `line` without its line end.
    virtual bool send(const std::string& line, Clock::time_point deadline, std::string& why) = 0;
    // The next line, without its line end.
    virtual bool receive(std::string& line, Clock::time_point deadline, std::string& why) = 0;
    // A pass's use of the connection begins and ends (Linux holds SIGPIPE off meanwhile).
    virtual void enter() {}
    virtual void leave() {}
};

class NutSource : public Source {
  public:
    // With `[ups] nut` empty, the UPS is the first one of the upsd at `localPort` on this
    // machine, when there is one; while none has been found, it is looked for every
    // `probeEvery` (a connection attempt each pass would be most of a pass's cost).
    NutSource(const Config& config, std::unique_ptr<NutLink> link, uint16_t localPort = 3493,
              std::chrono::seconds probeEvery = std::chrono::seconds(30));
    ~NutSource() override;
    NutSource(const NutSource&) = delete;
    NutSource& operator=(const NutSource&) = delete;

    void collect(Snapshot& out, Clock::time_point now = {}) override;
    std::chrono::milliseconds deadline() const override;
    bool outside() const override { return true; }
    // What the last pass found: "NUT: ups@127.0.0.1:3493", or why there is no UPS.
    std::string found() const override { return "NUT: " + found_; }
    bool present() const override { return present_; }
    // `[ups] nut` is read again; a connection to another server is closed.
    void reconfigure() override;

    // The most lines one answer may have: a server that sends more is not upsd.
    static constexpr std::size_t kMaxLines = 4096;

  private:
    void configure();
    bool connect(Clock::time_point deadline, std::string& why);
    // Sends one request and collects the lines up to its "END LIST"; false on an error (with
    // upsd's "ERR ..." word or the connection's trouble in `why`).
    bool list(const std::string& request, std::vector<std::string>& lines,
              Clock::time_point deadline, std::string& why);
    void disconnect();

    const Config& config_;
    std::unique_ptr<NutLink> link_;
    bool open_ = false;
    std::string host_, ups_, found_;
    std::string seen_;  // the UPS that answered last with a status; lost later, it is a warning
    std::optional<Reading> last_;  // what the last pass gave
    uint16_t localPort_, port_ = 3493;
    std::chrono::seconds probeEvery_;
    std::optional<Clock::time_point> probed_;  // the last look for a local upsd that found none
    bool explicitUps_ = false, present_ = false;
};

// The system's link (monitor/sources/NutClient.cpp on Linux, monitor/windows/NutSocket.cpp).
std::unique_ptr<NutLink> makeNutLink();
std::unique_ptr<Source> makeNutSource(const SourceSetting& setting);

}  // namespace ver2::monitor
