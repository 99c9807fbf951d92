// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading one sysfs attribute, as the sources that read sysfs themselves do.
#include <optional>
#include <string>

#include "monitor/Reading.h"

namespace ver2::monitor {

// Lets the reads of this thread keep their files open and read them again from offset 0 (one
// call instead of an open, a read and a close; a sysfs attribute is read afresh by each read at
// offset 0). Only for a thread with a file table of its own (ownFiles()): its files end with it.
void keepFilesInThisThread();
// Says that a batch of reads begins: what a thread that keeps its files knows of their
// directories is looked at again in it.
void newBatchOfReads();

// A file's first `cap` bytes (at most 256) as one read gives them; nothing when it cannot be
// opened or read, or (regularOnly) is no regular file. `flags` are the open's (O_NONBLOCK: a
// FIFO without a writer gives nothing at once instead of waiting). In a thread that keeps its
// files, a regular file stays open (unless not `keep`: a file read once); it is opened again when
// its path no longer names it (off sysfs: another file put there; on sysfs: the chip is gone,
// ENODEV).
std::optional<std::string> readBytes(const std::string& path, int flags, bool regularOnly,
                                     std::size_t cap, bool keep = true);

// A sysfs attribute's first line, read without blocking: anything but a regular file (a FIFO,
// a device) gives nothing, as does a file that cannot be read.
std::optional<std::string> readAttribute(const std::string& path);
// The attribute as a number; nothing when it is missing, empty or no number.
std::optional<double> readNumber(const std::string& path);

}  // namespace ver2::monitor
