#include <cstdlib>
#include <cstring>

#include "platform/linux/Ascii.h"
#include "platform/linux/LinuxServices.h"

extern char** environ;

namespace ver2 {

// Exact name first; otherwise the first variable whose name matches without regard to case,
// as Windows programs expect ("Temp" finds TEMP). Unset gives nullopt, set empty gives "".
std::optional<std::string> LinuxEnvironment::get(const std::string& name) {
    const std::string wanted = cp_.fromUtf8(name);
    if (wanted.empty() || wanted.find('=') != std::string::npos) return std::nullopt;
    if (const char* value = std::getenv(wanted.c_str())) return cp_.toUtf8(value);
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        if (eq && ascii::equalNoCase(std::string_view(*entry, eq - *entry), wanted))
            return cp_.toUtf8(eq + 1);
    }
    return std::nullopt;
}

}  // namespace ver2
