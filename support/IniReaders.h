#pragma once
// Reading one entry of an INI file, and one environment variable.
#include <cstdint>
#include <string>

#include "platform/Services.h"

namespace ver2 {

// The entry as a 16-bit whole number (low 16 bits of the profile answer); -1 when missing.
// With report true a missing entry (-1) is also told to the operator.
int16_t LoadIniInteger(const Platform& platform, std::string section, std::string key,
                       std::string file, bool report);

// The entry's text, at most 254 characters, nothing trimmed; empty when missing.
std::string LoadIniString(const Platform& platform, std::string section, std::string key,
                          std::string file, bool report);

// "File '<file>' or Section [<section>] or Entry '<key>' not found"
std::string notFoundText(const std::string& section, const std::string& key,
                         const std::string& file);

// The variable's value, whole up to 4095 characters; empty when not set.
std::string GetDOSEnvironmentVariable(const Platform& platform, const std::string& name);

}  // namespace ver2
