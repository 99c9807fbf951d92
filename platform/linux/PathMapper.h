#pragma once
// Maps the Windows-style paths the panel builds to native paths: "\" becomes "/", a drive
// prefix "X:" becomes the directory named by VER2_DRIVE_X (default "/"), and where a path does
// not exist as spelled each component is matched without regard to letter case.
#include <string>

namespace ver2 {

class CodePage;

// Never throws; a path that matches nothing comes back as spelled (after the mapping above).
std::string toNativePath(const std::string& windowsPath);

// The same for a path the panel holds as UTF-8: converted to the code page, then mapped.
std::string toNativePath(const std::string& utf8Path, const CodePage& cp);

}  // namespace ver2
