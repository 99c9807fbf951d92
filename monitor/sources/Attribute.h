// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading one sysfs attribute, as the sources that read sysfs themselves do.
#include <optional>
#include <string>

#include "monitor/Reading.h"

namespace ver2::monitor {

// A sysfs attribute's first line, read without blocking: anything but a regular file (a FIFO,
// a device) gives nothing, as does a file that cannot be read.
std::optional<std::string> readAttribute(const std::string& path);
// The attribute as a number; nothing when it is missing, empty or no number.
std::optional<double> readNumber(const std::string& path);

// Whether a value is a possible physical reading of its unit; NaN, infinities and values such
// as 2^63 volts are not.
bool plausible(double value, Unit unit);

}  // namespace ver2::monitor
