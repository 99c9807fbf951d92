// SPDX-License-Identifier: Apache-2.0
#pragma once
// Turns the readings of one pass into what the values file says: a status per item that has a
// source, the UPS charge and the messages. It remembers each sensor's last level (hysteresis)
// and when each message first appeared (numbering: the newest and most severe last).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "monitor/Reading.h"

namespace ver2::monitor {

struct Message {
    int symbol = kSymInfo;
    std::string text;  // UTF-8
    // The first bytes of `text` that name the sensor: where a message is too long for the
    // file, this part is shortened, never the reading and limit after it.
    std::size_t labelBytes = 0;
    bool operator==(const Message&) const = default;
};

// A label as messages show it: control characters (line breaks, escapes, C1 codes) removed.
std::string cleanLabel(const std::string& label);

struct ValuesContent {
    std::array<std::optional<int>, kItemCount> status;  // absent: no source, key left out
    std::optional<int> charge;
    std::vector<Message> messages;  // messages[0] is "MESSAGE_1"
    bool operator==(const ValuesContent&) const = default;
};

// The level of one reading against its limits (fail before warn). Each limit keeps its own
// state: `held` has a bit for every limit crossed in the previous pass, and a crossed limit
// stays crossed until the value is back by the hysteresis; on return it holds this pass's
// bits. `why` receives "minimum 600 rpm" for the limit that gives the level.
int valueLevel(const Reading& r, unsigned& held, std::string& why);

// "0 rpm", "2.61 V", "87 °C", "42 %".
std::string formatValue(double v, Unit unit);

class Evaluator {
  public:
    ValuesContent evaluate(const Snapshot& snapshot);

  private:
    std::map<std::string, unsigned> held_;  // sensor id -> limits crossed last pass
    std::map<std::string, long> since_;     // message key -> pass in which it appeared
    long pass_ = 0;
};

}  // namespace ver2::monitor
