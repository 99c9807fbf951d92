// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/EventLog.h"

#include <Messages.h>

#include <map>

#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"

namespace ver2::monitor {
namespace {

// Turns two kinds of input into Windows event log entries: each pass's message list and the text
// lines written to a stream. content() has messageChanges() compare the new list with last_,
// matching messages by subject, so that unchanged ones produce no entry. Characters written to
// lines() gather in LineBuffer until a newline, and lineKind() then grades the finished line by
// its words. Both paths end in report(), which does nothing when no event source handle was
// obtained.
std::string subject(const Message& m) {
    if (m.labelBytes > 0 && m.labelBytes <= m.text.size()) return m.text.substr(0, m.labelBytes);
    const auto colon = m.text.find(": ");
    return colon == std::string::npos ? m.text : m.text.substr(0, colon);
}

EventKind kindOf(int symbol) {
    return symbol == kSymError     ? EventKind::Error
           : symbol == kSymWarning ? EventKind::Warning
                                   : EventKind::Information;
}

class LineBuffer : public std::streambuf {
  public:
    explicit LineBuffer(EventLog& log) : log_(log) {}

  protected:
    // No put area is ever set, so every character arrives here. Text without a closing newline
    // stays in line_, and a flush does not send it.
    int overflow(int c) override {
        if (c == EOF) return 0;
        if (c == '\n') {
            std::string text = line_;
            line_.clear();
            // The prefix is 14 characters long; "ver2-monitor: cannot write" is logged as "cannot
            // write".
            if (text.rfind("ver2-monitor: ", 0) == 0) text.erase(0, 14);
            while (!text.empty() && text[0] == ' ') text.erase(0, 1);
            if (!text.empty()) log_.report({lineKind(text), text});
        } else {
            line_ += static_cast<char>(c);
        }
        return c;
    }

  private:
    EventLog& log_;
    std::string line_;
};

}  // namespace

std::vector<Event> messageChanges(const std::vector<Message>& before,
                                  const std::vector<Message>& after) {
    // The maps hold pointers into the two argument vectors. When messages share a subject, emplace
    // keeps the first.
    std::map<std::string, const Message*> old, now;
    for (const Message& m : before) old.emplace(subject(m), &m);
    for (const Message& m : after) now.emplace(subject(m), &m);
    std::vector<Event> events;
    for (const Message& m : after) {
        const auto it = old.find(subject(m));
        if (it == old.end() || it->second->symbol != m.symbol)
            events.push_back({kindOf(m.symbol), m.text});
    }
    for (const Message& m : before)
        if (!now.count(subject(m)))
            events.push_back({EventKind::Information, subject(m) + ": no longer reported"});
    return events;
}

// The search is case-sensitive and matches inside words, except that "not " and "was " need their
// trailing space: "nothing" does not match.
EventKind lineKind(const std::string& line) {
    for (const char* word : {"cannot", "error", "refused", "failed", "not ", "unknown", "was "})
        if (line.find(word) != std::string::npos) return EventKind::Warning;
    return EventKind::Information;
}

EventLog::EventLog()
    : handle_(RegisterEventSourceW(nullptr, kEventSource)),
      buffer_(std::make_unique<LineBuffer>(*this)),
      stream_(std::make_unique<std::ostream>(buffer_.get())) {}

EventLog::~EventLog() {
    if (handle_) DeregisterEventSource(static_cast<HANDLE>(handle_));
}

void EventLog::report(const Event& event) {
    if (!handle_) return;
    const std::wstring text = widen(event.text);
    const wchar_t* strings[] = {text.c_str()};
    const WORD type = event.kind == EventKind::Error     ? EVENTLOG_ERROR_TYPE
                      : event.kind == EventKind::Warning ? EVENTLOG_WARNING_TYPE
                                                         : EVENTLOG_INFORMATION_TYPE;
    const DWORD id = event.kind == EventKind::Error     ? VER2_MSG_ERROR
                     : event.kind == EventKind::Warning ? VER2_MSG_WARNING
                                                        : VER2_MSG_INFORMATION;
    // Passes exactly one insertion string and no binary data; text must stay alive until the call
    // returns, because strings points into it.
    ReportEventW(static_cast<HANDLE>(handle_), type, 0, id, nullptr, 1, 0, strings, nullptr);
}

void EventLog::content(const ValuesContent& content) {
    for (const Event& e : messageChanges(last_, content.messages)) report(e);
    // Replaced only after the comparison. On the first call last_ is empty, so every message
    // counts as new.
    last_ = content.messages;
}

}  // namespace ver2::monitor
