// SPDX-License-Identifier: Apache-2.0
#pragma once
// Maps the Windows-style paths the panel builds to native paths: "\" becomes "/", a drive
// prefix "X:" becomes the directory named by VER2_DRIVE_X (default "/"), and where a path does
// not exist as spelled each component is read as Windows reads it (a period at its end
// dropped; periods and blanks at the end of the last one) and matched without regard to letter
// case, accented, Greek and Cyrillic letters included. Paths are the
// system's own text (UTF-8 on Linux, as file names are) and reach the file system unconverted.
#include <sys/stat.h>

#include <string>

#include "platform/SystemAccess.h"  // toNativePath: a path that matches nothing comes back as
                                    // spelled (after the mapping above)

namespace ver2 {

// Maps a path as above and stats what it names: `nativePath` and `st` are what
// toNativePath and stat would give, and the result (0, or -1 with errno set) is that of the
// stat. A path that exists as spelled costs one stat instead of a lookup and a stat.
int statNativePath(const std::string& path, std::string& nativePath, struct stat& st);

}  // namespace ver2
