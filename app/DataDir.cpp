// SPDX-License-Identifier: Apache-2.0
#include "app/DataDir.h"

#include <filesystem>
#include <system_error>

// Set by the build: the data directory relative to the installed program, and the source
// tree's directories for a program run from its build tree.
#ifndef VER2_DATA_FROM_BIN
#define VER2_DATA_FROM_BIN "../share/ver2"
#endif
#ifndef VER2_SOURCE_ASSETS
#define VER2_SOURCE_ASSETS ""
#endif
#ifndef VER2_SOURCE_EXAMPLES
#define VER2_SOURCE_EXAMPLES ""
#endif

namespace ver2 {

namespace fs = std::filesystem;

namespace {

// The data directory of the installation this program belongs to; it need not exist.
fs::path installedDataDir() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::path(VER2_DATA_FROM_BIN);
    return (self.parent_path() / VER2_DATA_FROM_BIN).lexically_normal();
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

std::string withSeparator(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string defaultPictureBase() {
    // An installation uses its own data directory, also when its picture set is missing: the
    // panel then reports each picture it cannot find under the installed path.
    const fs::path installed = installedDataDir();
    if (isDirectory(installed)) return withSeparator(installed.string());
    const fs::path source(VER2_SOURCE_ASSETS);
    if (isDirectory(source / "Kastrel")) return withSeparator(source.string());
    return withSeparator(installed.string());
}

std::string defaultExamplesDir() {
    const fs::path installed = installedDataDir() / "examples";
    if (isDirectory(installed)) return installed.string();
    const fs::path source(VER2_SOURCE_EXAMPLES);
    if (isDirectory(source)) return source.string();
    return installed.string();
}

}  // namespace ver2
