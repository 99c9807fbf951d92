// SPDX-License-Identifier: Apache-2.0
#include "bench/ValuesText.h"

#include "platform/ValuesFile.h"

namespace ver2::bench {

// Builds the text of a values file line by line, with messages that depend on their number alone,
// so equal arguments give equal text. The number must be at least 1; it cycles through four
// symbols and their texts, so 6 gives symbol 2 and a text ending in " #6".
std::string messageValue(int n) {
    static constexpr const char* kTexts[] = {
        "Fan 2 of the cabinet turns slower than its limit",
        "Voltage of the 12 V rail outside its range",
        "Hard disk reports reallocated sectors",
        "UPS accumulator close to the end of its life",
    };
    const int symbol = 1 + (n - 1) % 4;
    return values::messageValue(symbol, kTexts[symbol - 1] + std::string(" #") + std::to_string(n));
}

std::string valuesFileText(int messages, int fanStatus) {
    std::string t = std::string("[") + values::kSection + "]\r\n";
    // Each entry ends in CR LF, like the section line.
    const auto line = [&t](const std::string& key, const std::string& value) {
        t += key + "=" + value + "\r\n";
    };
    const int statuses[] = {fanStatus, 1, 1, 2, 1, 1};
    for (std::size_t i = 0; i < values::kStatusKeys.size(); ++i)
        line(values::kStatusKeys[i], std::to_string(statuses[i]));
    line(values::kUpsCharge, "87");
    line(values::kMessageCount, std::to_string(messages));
    // Numbered from 1 up to the count written just above, so the two agree.
    for (int n = 1; n <= messages; ++n) line(values::messageKey(n), messageValue(n));
    return t;
}

}  // namespace ver2::bench
