// SPDX-License-Identifier: Apache-2.0
#include "support/IniReaders.h"

#include "platform/Utf16Units.h"
#include "support/Guard.h"

namespace ver2 {

namespace {
// Counts the terminator too, so at most 254 characters of an entry come back.
constexpr int kStringBuffer = 255;
constexpr std::size_t kEnvironmentBuffer = 4096;
}  // namespace

std::string notFoundText(const std::string& section, const std::string& key,
                         const std::string& file) {
    return "File '" + file + "' or Section [" + section + "] or Entry '" + key + "' not found";
}

int16_t LoadIniInteger(Profile& profile, MessageBox& box, std::string section, std::string key,
                       std::string file, bool report) {
    Guard g{box, "LoadIniInteger"};
    // Stays 0 when getInt throws, so a failed read gives 0 and is not also told as a missing
    // entry.
    int16_t value = 0;
    g([&] {
        const int32_t answer = profile.getInt(section, key, -1, file);
        // Keeps the low 16 bits instead of raising an overflow: 70000 becomes 4464, and 65535
        // becomes -1, which the test below takes for a missing entry.
        value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(answer)));
    });
    if (g.test([&] { return value == -1 && report; })) {
        g([&] { box.show(notFoundText(section, key, file)); });
    }
    return value;
}

std::string LoadIniString(Profile& profile, MessageBox& box, std::string section, std::string key,
                          std::string file, bool report) {
    Guard g{box, "LoadIniString"};
    std::string value;
    // The test below knows a missing entry by empty text, so it relies on the profile stripping
    // these trailing blanks from the default.
    static const std::string blanks(kStringBuffer, ' ');  // the default the call is given
    g([&] { value = profile.getString(section, key, blanks, kStringBuffer, file); });
    // A read that threw also leaves the value empty, so with report set the operator sees the
    // failure first and then this message.
    if (g.test([&] { return value.empty() && report; })) {
        g([&] { box.show(notFoundText(section, key, file)); });
    }
    return value;
}

std::string GetDOSEnvironmentVariable(Environment& environment, MessageBox& box,
                                      const std::string& name) {
    Guard g{box, "GetDOSEnvironmentVariable"};
    std::string value;
    g([&] {
        std::optional<std::string> found = environment.get(name);
        // An unset variable is no failure: the empty text is returned without a report.
        if (!found) return;
        // The platform call writes the value only when it fits the buffer with its terminator;
        // the buffer counts characters as the system's wide call does (UTF-16 units).
        if (utf16Units(*found) >= kEnvironmentBuffer)
            raise(err::InvalidCall, "Environment value of " + name + " is too long", "Ver2");
        // Reached only after the length check, so a value of 4096 units or more leaves the result
        // empty.
        value = std::move(*found);
    });
    return value;
}

}  // namespace ver2
