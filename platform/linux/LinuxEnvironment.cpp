// SPDX-License-Identifier: Apache-2.0
#include <cstdlib>
#include <cstring>

#include "platform/SystemAccess.h"
#include "platform/common/Ascii.h"
#include "platform/linux/LinuxServices.h"

extern char** environ;

namespace ver2 {

// Exact name first; otherwise the first variable whose name matches without regard to case,
// as Windows programs expect ("Temp" finds TEMP). Unset gives nullopt, set empty gives "".
// Name and value are the environment's own bytes (UTF-8 by convention): nothing is converted.
std::optional<std::string> LinuxEnvironment::get(const std::string& wanted) {
    if (wanted.empty() || wanted.find('=') != std::string::npos) return std::nullopt;
    if (const char* value = std::getenv(wanted.c_str())) return std::string(value);
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        if (eq && ascii::equalNoCase(std::string_view(*entry, eq - *entry), wanted))
            return std::string(eq + 1);
    }
    return std::nullopt;
}

std::optional<std::string> systemEnvironmentValue(const std::string& name) {
    return LinuxEnvironment().get(name);
}

}  // namespace ver2
