// SPDX-License-Identifier: Apache-2.0
#pragma once
// One version of a small file: where the Linux file services get a file's state and content,
// and when a change stamp alone may be trusted to tell two versions apart.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/PosixFile.h"

namespace ver2 {

// A file's state and content as the attribute read and the profile reader see them. The
// system one maps panel paths, stats and reads the disk; tests put one in its place to swap
// versions between calls or to hand out the stamps a coarse file-time clock gives.
class FileSource {
  public:
    enum class Read {
        Done,      // `bytes` is the whole file, `st` its status
        Replaced,  // the path names another file than the one stat'ed: stat again
        Changed,   // the file changed while it was read (written in place): read again
        Failed,    // not a regular file any more, over the cap, or unreadable
    };

    virtual ~FileSource() = default;
    // Maps a panel path and stats what it names, as statNativePath does.
    virtual int stat(const std::string& path, std::string& nativePath, struct stat& st);
    // The whole content of the regular file just stat'ed as `st`, read through a non-blocking
    // descriptor and never beyond `cap` bytes. On Done `st` is the status of the file read.
    virtual Read read(const std::string& nativePath, struct stat& st, std::size_t cap,
                      std::string& bytes);
    // The present time on the clock file times are taken from, in ns since the epoch.
    virtual int64_t nowNs();
    // The smallest step between two modification times this file's times may show.
    virtual int64_t granularityNs(const FileStamp& stamp);

    // The disk.
    static FileSource& system();
};

// A stamp read at `nowNs` (taken before the stat) is racily clean when the file's modification
// time lies within the file system's time-stamp granularity of that moment: an in-place write
// of the same size in the same clock step may follow and leave an identical stamp, so the
// stamp alone cannot show that write. A modification time in the future counts as racy too.
bool racilyClean(const FileStamp& stamp, int64_t nowNs, int64_t granularityNs);

// A digest of a file's content, kept beside a racily clean stamp to compare versions.
uint64_t contentDigest(std::string_view bytes);

// The file `path` names as one complete version: `nativePath` and `st` come from a stat of it
// just made (a regular file); while the file is replaced or written during the read it is
// stat'ed and read again, a few times. After that a file still being written in place gives
// the bytes of the last read. nullopt when it cannot be read, or is replaced at every try (then
// `replacedEachTime`, when given, is set). On success `st` is the status of the version read.
std::optional<std::string> readVersion(FileSource& source, const std::string& path,
                                       std::string& nativePath, struct stat& st, std::size_t cap,
                                       bool* replacedEachTime = nullptr);

}  // namespace ver2
