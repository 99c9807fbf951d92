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

#include "monitor/Config.h"
#include "monitor/Reading.h"

namespace ver2::monitor {

// The reading of one UPS from its variables ("ups.status" -> "OB DISCHRG", "battery.charge"
// -> "35"); a maintenance notice is added when the UPS asks for a new battery. Nothing when
// the variables have no status.
std::optional<Reading> upsReading(const std::map<std::string, std::string>& vars,
                                  const std::string& ups, const Config& config,
                                  std::vector<Notice>& notices);

class NutSource {
  public:
    explicit NutSource(const Config& config);
    ~NutSource();
    NutSource(const NutSource&) = delete;
    NutSource& operator=(const NutSource&) = delete;

    void collect(Snapshot& out);
    // What the last pass found: "ups@127.0.0.1:3493", or why there is no UPS.
    const std::string& found() const { return found_; }
    bool present() const { return present_; }

  private:
    struct Connection;
    bool connect(std::chrono::steady_clock::time_point deadline, std::string& why);
    // Sends one request and collects the lines up to its "END LIST"; false on an error (with
    // upsd's "ERR ..." word or the socket's trouble in `why`).
    bool list(const std::string& request, std::vector<std::string>& lines,
              std::chrono::steady_clock::time_point deadline, std::string& why);
    void disconnect();

    const Config& config_;
    std::unique_ptr<Connection> conn_;
    std::string host_, ups_, found_;
    uint16_t port_ = 3493;
    bool explicitUps_ = false, present_ = false;
};

}  // namespace ver2::monitor
