#pragma once
// Maps the Windows-style paths the panel builds to native paths: "\" becomes "/", a drive
// prefix "X:" becomes the directory named by VER2_DRIVE_X (default "/"), and where a path does
// not exist as spelled each component is matched without regard to letter case.
#include <string>

namespace ver2 {

std::string toNativePath(const std::string& windowsPath);

}  // namespace ver2
