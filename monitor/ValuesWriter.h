// SPDX-License-Identifier: Apache-2.0
#pragma once
// The values-file writer: the file's text, its code page, where it lives and how it is replaced
// (the file's vocabulary, shared with the panel, is platform/ValuesFile.h).
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "monitor/Evaluator.h"
#include "platform/ValuesFile.h"
#include "platform/common/CodePage.h"

namespace ver2::monitor {

inline constexpr const char* kValuesFileName = values::kFileName;
inline constexpr const char* kSection = values::kSection;

// The name of the code page the messages are written in, checked: the conversion is the
// platform layer's (CodePage, the same the panel reads with), but where the panel falls back
// to Windows-1252 for an unknown name, the service refuses its own setting when it starts.
// Throws std::runtime_error naming the code page.
std::string knownCodePage(const std::string& name);

// The file's bytes: the section, the item statuses that have a source, the charge, the count
// and the messages, one "KEY=VALUE" line each. A message value (symbol and text) is cut to the
// 254 bytes the panel reads.
std::string render(const ValuesContent& content, const CodePage& codePage);
// A message's text in the code page within `room` bytes: control characters become blanks;
// when too long, its label is shortened (marked "...") and the reading and limit kept, and a
// cut always falls between characters.
std::string fitMessage(const Message& message, const CodePage& codePage, std::size_t room);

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

// The directory the service writes into, held open for the whole run: the file is written
// through this handle (openat/renameat), so a directory renamed or swapped for a link later
// changes nothing. It is locked, so that a second service on it refuses to start.
class OutputDir {
  public:
    OutputDir() = default;
    ~OutputDir();
    OutputDir(const OutputDir&) = delete;
    OutputDir& operator=(const OutputDir&) = delete;
    // Opens `dir`, creating only its last component (mode 0755) when missing; a link as the
    // last component is refused. Unless `shared`, a directory that another user than this one
    // or root owns, or that group or others can write to, is refused: another user could put
    // an "all ok" file there. Returns an error text, empty on success.
    std::string open(const std::filesystem::path& dir, bool shared);
    int fd() const { return fd_; }
    // Whether the directory held open was removed (it has no name left), so that the file
    // written into it would reach no reader, or could not be opened again.
    bool removed() const;
    // Opens the directory by its name again (made anew when missing, with the same checks).
    // Returns an error text, empty on success.
    std::string reopen();
    // Like writeAtomically, through the handle. After a success a reserve file of
    // kReserveSize bytes is kept next to the file (made again when it is missing).
    std::string write(const std::string& name, const std::string& bytes) const;
    // Whether the last write() failed because the file system is full (or the quota used).
    bool full() const { return full_; }
    // With the file system full: `bytes` written over the reserve, which then replaces the
    // file (atomically, as write() does); the reserve is used up until a write() succeeds.
    std::string writeReserve(const std::string& name, const std::string& bytes) const;
    static constexpr std::size_t kReserveSize = 16384;
    // Removes temporary files of a killed earlier run.
    void removeLeftovers(const std::string& name) const;

    // Sets the modification time of `name` (the stale demonstration); false when it cannot.
    bool setModified(const std::string& name, std::time_t when) const;

    // What identifies one written file: a different one, or the same one changed, differs.
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The stamp of `name` when it is a regular file (links are not followed), else nothing.
    std::optional<Stamp> stamp(const std::string& name) const;

    // Makes the reserve when it is missing (write() does this after each success).
    void keepReserve(const std::string& name) const;

  private:
    int fd_ = -1;
    mutable bool full_ = false;
    std::filesystem::path path_;
    bool shared_ = false;
};

}  // namespace ver2::monitor
