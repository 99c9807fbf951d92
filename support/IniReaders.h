// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading one entry of an INI file, and one environment variable.
#include <cstdint>
#include <string>

#include "platform/Environment.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace ver2 {

// The entry as a 16-bit whole number (low 16 bits of the profile answer); -1 when missing.
// With report true a missing entry (-1) is also told to the operator. A failing profile is
// reported into the box under the tag LoadIniInteger.
int16_t LoadIniInteger(Profile& profile, MessageBox& box, std::string section, std::string key,
                       std::string file, bool report);

// The entry's text, at most 254 characters, nothing trimmed; empty when missing. Reports as
// LoadIniInteger does, under the tag LoadIniString.
std::string LoadIniString(Profile& profile, MessageBox& box, std::string section, std::string key,
                          std::string file, bool report);

// "File '<file>' or Section [<section>] or Entry '<key>' not found"
std::string notFoundText(const std::string& section, const std::string& key,
                         const std::string& file);

// The variable's value, whole up to 4095 characters; empty when not set. A longer value is
// reported into the box (tag GetDOSEnvironmentVariable) and gives the empty text.
std::string GetDOSEnvironmentVariable(Environment& environment, MessageBox& box,
                                      const std::string& name);

}  // namespace ver2
