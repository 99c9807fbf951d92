// SPDX-License-Identifier: Apache-2.0
#pragma once
// The service's entries in the Windows Event Log (log Application, source "ver2-monitor",
// message table Messages.mc: the text is the entry's one string). An entry is written per
// change, never per pass: a message that appears, changes its kind, or goes; and each line the
// service would write on stderr on Linux (a reload, a directory it cannot write), which it
// writes once per occurrence.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "monitor/Evaluator.h"

namespace ver2::monitor {

inline constexpr const wchar_t* kEventSource = L"ver2-monitor";

enum class EventKind { Information, Warning, Error };

struct Event {
    EventKind kind;
    std::string text;
};

// What changed between two passes' messages. A message is known by its subject (its sensor's
// label, or its text up to ": "): a new subject, or one whose kind changed, gives its message;
// a subject gone gives "SUBJECT: no longer reported". A reading that only moves ("UPS: on
// battery, 80 %" to "75 %") is no change.
std::vector<Event> messageChanges(const std::vector<Message>& before,
                                  const std::vector<Message>& after);

// The kind of a line the service says on stderr: errors and refusals are warnings.
EventKind lineKind(const std::string& line);

class EventLog {
  public:
    EventLog();
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    void report(const Event& event);
    // A stream whose every line becomes one entry (the service's stderr).
    std::ostream& lines() { return *stream_; }
    // Told every pass's state: writes the changes since the last one.
    void content(const ValuesContent& content);

  private:
    void* handle_ = nullptr;
    std::unique_ptr<std::streambuf> buffer_;
    std::unique_ptr<std::ostream> stream_;
    std::vector<Message> last_;
};

}  // namespace ver2::monitor
