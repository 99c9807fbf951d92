// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the programs find the project's data without being told: the installed data directory
// beside the program (../share/ver2 of an installation, wherever its prefix is), else the
// source tree the program was built from.
#include <string>

namespace ver2 {

// The default picture base, with a trailing separator: the directory holding Kastrel/.
std::string defaultPictureBase();

// The sample installation (install/ and drive-c/) the demo shows by default.
std::string defaultExamplesDir();

}  // namespace ver2
