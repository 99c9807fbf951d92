// SPDX-License-Identifier: Apache-2.0
#pragma once
// The files the benchmarks work on, made here in a scratch directory: values files of a given
// number of messages, a small host installation with its pictures, and a way to mark a file as
// written without changing its content.
#include <chrono>
#include <filesystem>
#include <string>

#include "bench/ValuesText.h"
#include "platform/ValuesFile.h"

namespace ver2::bench {

// A fresh directory below the system's temporary directory, removed when destroyed.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to a file below the directory, creating parent directories.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

inline constexpr const char* kValuesSection = values::kSection;
inline constexpr const char* kValuesName = values::kFileName;

// A host installation below `root`: Kastrel pictures for both layouts (small valid GIF and BMP
// files), Parameter/Program.ini, drive-c/Software.txt and drive-c/ServicePacks/InstallSP.ini.
// Returns the base directory as the panel expects it, with its trailing separator.
std::string writeInstallation(const Scratch& root);

// Points the panel's fixed paths at the installation: VER2_DRIVE_C and SERVICEPACKDIR.
void useInstallation(const Scratch& root);

// Gives the file a new modification time (now, to the nanosecond): to every reader it has been
// written, while its content and its freshness stay as they were.
void markWritten(const std::filesystem::path& file);
// The same with the modification time `ago` before now (a write the refresh comes well after).
void markWritten(const std::filesystem::path& file, std::chrono::nanoseconds ago);

}  // namespace ver2::bench
