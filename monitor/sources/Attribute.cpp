// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/Attribute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

namespace ver2::monitor {

// Reads single sysfs values as text or as numbers and judges whether a number can be real.
// readNumber parses what readAttribute returns but does not call plausible, so range checking is
// left to the caller.
std::optional<std::string> readAttribute(const std::string& path) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    // st_mode doubles as the success flag: set to 0 after a failure, it no longer passes for a
    // regular file below.
    struct stat st {};
    std::string s;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[256];  // an attribute is one short line
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n >= 0)
            s.assign(buf, static_cast<std::size_t>(n));
        else
            st.st_mode = 0;
    } else {
        st.st_mode = 0;
    }
    close(fd);
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    s = s.substr(0, s.find('\n'));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

bool plausible(double v, Unit unit) {
    // Unit::None has no range, so this is its only test.
    if (!std::isfinite(v)) return false;
    switch (unit) {
        case Unit::Rpm:
            return v >= 0 && v <= 100000;
        case Unit::Volt:
            return std::fabs(v) <= 1000;
        case Unit::Celsius:
            return v >= -273.15 && v <= 2000;
        case Unit::Percent:
            return v >= 0 && v <= 100;
        case Unit::None:
            break;
    }
    return true;
}

std::optional<double> readNumber(const std::string& p) {
    const auto s = readAttribute(p);
    if (!s || s->empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(s->c_str(), &end);
    // strtod stops at the first character that does not fit: "42 C" gives 42, while "abc" leaves
    // `end` at the start and gives nothing.
    if (end == s->c_str()) return std::nullopt;
    return d;
}

}  // namespace ver2::monitor
