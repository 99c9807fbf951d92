// SPDX-License-Identifier: Apache-2.0
// The values file's text, the same on every system: its lines, the code page of its messages,
// and where "Temp" points. Where and how it is written is the system's (ValuesWriter.cpp on
// Linux, monitor/windows/WindowsOutputDir.cpp on Windows).
#include <stdexcept>
#include <vector>

#include "monitor/ValuesWriter.h"
#include "platform/SystemAccess.h"

namespace ver2::monitor {

std::string knownCodePage(const std::string& name) {
    if (!CodePage::isKnown(name))
        throw std::runtime_error("unknown code page '" + name + "' (see iconv --list)");
    return name;
}

namespace {

// Start of each character of UTF-8 text, and its end.
std::vector<std::size_t> characterStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// The longest prefix of `text`, cut between characters, whose encoding fits `room` bytes; so
// that a multi-byte code page never gets half a character.
std::string fitPrefix(const std::string& text, const std::string& after, const CodePage& codePage,
                      std::size_t room) {
    const auto starts = characterStarts(text);
    std::size_t lo = 0, hi = starts.size() - 1;  // characters kept
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (codePage.fromUtf8(text.substr(0, starts[mid]) + after).size() <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return codePage.fromUtf8(text.substr(0, starts[lo]) + after);
}

}  // namespace

std::string fitMessage(const Message& m, const CodePage& codePage, std::size_t room) {
    std::string text = m.text;
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';  // one line per entry
    std::string whole = codePage.fromUtf8(text);
    if (whole.size() <= room) return whole;
    // The label gives way first: "Very long sensor na...: 0 rpm, minimum 600 rpm".
    const std::size_t labelBytes = std::min(m.labelBytes, text.size());
    if (labelBytes > 0) {
        const std::string rest = "..." + text.substr(labelBytes);
        if (codePage.fromUtf8(rest).size() < room)
            return fitPrefix(text.substr(0, labelBytes), rest, codePage, room);
    }
    return fitPrefix(text, "", codePage, room);
}

std::string render(const ValuesContent& c, const CodePage& codePage) {
    std::string s = std::string("[") + kSection + "]\n";
    const auto line = [&s](const std::string& key, const std::string& value) {
        s += key + "=" + value + "\n";
    };
    for (int i = 0; i < kItemCount; ++i)
        if (c.status[i]) line(kItemKeys[i], std::to_string(*c.status[i]));
    if (c.charge) line(values::kUpsCharge, std::to_string(*c.charge));
    line(values::kMessageCount, std::to_string(c.messages.size()));
    for (std::size_t n = 0; n < c.messages.size(); ++n) {
        const Message& m = c.messages[n];
        line(values::messageKey(static_cast<int>(n + 1)),
             values::messageValue(m.symbol, fitMessage(m, codePage, 253)));
    }
    return s;
}

std::optional<std::filesystem::path> tempDirectory() {
    const std::optional<std::string> value = systemEnvironmentValue(values::kDirectoryVariable);
    if (!value || value->empty()) return std::nullopt;
    return std::filesystem::path(toNativePath(*value)).lexically_normal();
}

}  // namespace ver2::monitor
