// SPDX-License-Identifier: Apache-2.0
#pragma once
// Network UPS Tools: the UPS state from upsd through libupsclient. One connection is kept from
// pass to pass (a pass starts no process and opens no new connection while upsd answers); each
// pass asks for the UPS's variables, and a pass waits for upsd at most `tool_timeout` seconds.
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

class NutSource : public Source {
  public:
    // With `[ups] nut` empty, the UPS is the first one of the upsd at `localPort` on this
    // machine, when there is one; while none has been found, it is looked for every
    // `probeEvery` (a connection attempt each pass would be most of a pass's cost).
    explicit NutSource(const Config& config, uint16_t localPort = 3493,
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

  private:
    struct Connection;
    void configure();
    bool connect(std::chrono::steady_clock::time_point deadline, std::string& why);
    // Sends one request and collects the lines up to its "END LIST"; false on an error (with
    // upsd's "ERR ..." word or the socket's trouble in `why`).
    bool list(const std::string& request, std::vector<std::string>& lines,
              std::chrono::steady_clock::time_point deadline, std::string& why);
    void disconnect();

    const Config& config_;
    std::unique_ptr<Connection> conn_;
    std::string host_, ups_, found_;
    std::string seen_;  // the UPS that answered last with a status; lost later, it is a warning
    uint16_t localPort_, port_ = 3493;
    std::chrono::seconds probeEvery_;
    std::optional<Clock::time_point> probed_;  // the last look for a local upsd that found none
    bool explicitUps_ = false, present_ = false;
};

std::unique_ptr<Source> makeNutSource(const SourceSetting& setting);

}  // namespace ver2::monitor
