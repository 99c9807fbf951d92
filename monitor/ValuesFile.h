#pragma once
// The values file on disk: its text, its code page, where it lives and how it is replaced.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "monitor/Evaluator.h"
#include "platform/linux/CodePage.h"

namespace ver2::monitor {

inline constexpr const char* kValuesFileName = "MBDiagValues.ini";
inline constexpr const char* kSection = "MB_DIAG_CURRENT";

// The name of the code page the messages are written in, checked: the conversion is the
// platform layer's (CodePage, the same the panel reads with), but where the panel falls back
// to Windows-1252 for an unknown name, the service refuses its own setting when it starts.
// Throws std::runtime_error naming the code page.
std::string knownCodePage(const std::string& name);

// The file's bytes: the section, the item statuses that have a source, the charge, the count
// and the messages, one "KEY=VALUE" line each. A message value (symbol and text) is cut to the
// 254 bytes the panel reads.
std::string render(const ValuesContent& content, const CodePage& codePage);

// The directory from the environment variable "Temp", found and mapped by the platform layer's
// code the panel uses: exact name first, then any letter case; "\" to "/", a drive "X:" to
// $VER2_DRIVE_X (default "/"), each existing component matched without regard to case. The
// value is the system's text and reaches the file system unconverted.
std::optional<std::filesystem::path> tempDirectory();

// Replaces `file` with `bytes` through a temporary file in the same directory, flushed to disk
// before the rename, so that a reader sees the old file or the new one, never a part. Returns
// an error text, empty on success; on failure the old file is left as it was.
std::string writeAtomically(const std::filesystem::path& file, const std::string& bytes);

// Removes temporary files that a killed earlier run left next to `file`.
void removeLeftovers(const std::filesystem::path& file);

}  // namespace ver2::monitor
