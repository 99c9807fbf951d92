// SPDX-License-Identifier: Apache-2.0
#pragma once
// The vocabulary of the values file, the one file the monitoring service writes and the panel
// reads: its name, where it lies, its section and keys, and the form of a message. Both sides,
// the benchmarks and the fuzzers spell the file with these names only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ver2::values {

// The file lies in the directory the environment variable "Temp" names (looked up as every
// environment name is: exact first, then without regard to letter case).
inline constexpr const char* kFileName = "MBDiagValues.ini";
inline constexpr const char* kDirectoryVariable = "Temp";

// The file's path in the panel's Windows form: the directory, a backslash, the name. The
// directory is taken as it stands (an empty one gives "\MBDiagValues.ini", a trailing
// backslash is kept), as the panel has always built it.
inline std::string filePath(std::string_view directory) {
    return std::string(directory) + "\\" + kFileName;
}

inline constexpr const char* kSection = "MB_DIAG_CURRENT";

// The status of the panel's items in their order: fans, voltages, CMOS battery, hard disks,
// temperatures, the UPS. Each is a symbol number.
inline constexpr const char* kFans = "IPC_FANS";
inline constexpr const char* kVoltage = "IPC_VOLTAGE";
inline constexpr const char* kCmosBattery = "IPC_CMOS_BAT";
inline constexpr const char* kHardDisk = "IPC_HARDDISK";
inline constexpr const char* kTemperature = "IPC_TEMP";
inline constexpr const char* kUpsWorking = "UPS_WORKING";
inline constexpr std::array<const char*, 6> kStatusKeys = {kFans,     kVoltage,     kCmosBattery,
                                                           kHardDisk, kTemperature, kUpsWorking};
// The UPS's state of charge in percent.
inline constexpr const char* kUpsCharge = "UPS_STATE_OF_CHARGE";

// The messages: how many, and each under MESSAGE_1 .. MESSAGE_n.
inline constexpr const char* kMessageCount = "NO_OF_MESSAGES";
inline std::string messageKey(int n) {
    return "MESSAGE_" + std::to_string(n);
}

// A message's value is its symbol, one decimal digit, followed by its text.
inline std::string messageValue(int symbol, std::string_view text) {
    return std::to_string(symbol % 10) + std::string(text);
}

// The symbol of a message's value: its first character as a digit, 0 when it is none.
inline int16_t messageSymbol(std::string_view value) {
    if (value.empty() || value[0] < '0' || value[0] > '9') return 0;
    return static_cast<int16_t>(value[0] - '0');
}

// The text of a message's value: from the second character on. The value is UTF-8, so the
// first character may be several bytes long.
inline std::string messageText(std::string_view value) {
    std::size_t i = value.empty() ? 0 : 1;
    while (i < value.size() && (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) ++i;
    return std::string(value.substr(i));
}

}  // namespace ver2::values
