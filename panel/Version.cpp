// SPDX-License-Identifier: Apache-2.0
#include <memory>
#include <string>

#include "panel/Ver2.h"
#include "support/Guard.h"
#include "support/IniReaders.h"

namespace ver2 {

namespace {

constexpr const char* kInventory = "c:\\Software.txt";
constexpr const char* kDefaultServicePackDir = "C:\\ServicePacks";
constexpr std::string_view kVersionMarker = "Version: ";

// "Service Pack" anywhere, but not the operating system's "Service Pack XP"; case counts.
bool isServicePackLine(const std::string& line) {
    return line.find("Service Pack") != std::string::npos &&
           line.find("Service Pack XP") == std::string::npos;
}

// The text between the first "Version: " and the last ")" after it. Failure 5 when that rest
// holds no ")".
std::string servicePackVersion(const std::string& line, std::size_t marker) {
    const std::size_t from = marker + kVersionMarker.size();
    const std::string rest = from <= line.size() ? line.substr(from) : std::string();
    const std::size_t close = rest.rfind(')');
    if (close == std::string::npos)
        raise(err::InvalidCall, "Invalid procedure call or argument", "Ver2");
    return rest.substr(0, close);
}

}  // namespace

// The version line from the parameter file and the service-pack caption from the software
// inventory, completed by the installer's index when the inventory gave none.
void Ver2::fillVersion(Guard& guard) {
    std::string version;
    guard([&] {
        version = LoadIniString(platform_.profile, platform_.messageBox, "Project", "Version",
                                fields_.VerzeichnisWert + "Parameter\\Program.ini", false);
    });
    if (!version.empty()) guard([&] { elements_.VersionText(1).setCaption("Version " + version); });

    std::string servicePack;
    guard([&] { servicePack = "0.0"; });

    // The inventory is read with one handle. A line that cannot be read ends the scan: it was
    // reported, and reading on would only fail again.
    if (guard.test([&] { return platform_.files.isPlainFile(kInventory); })) {
        std::unique_ptr<TextReader> reader;
        guard([&] { reader = platform_.files.openText(kInventory); });
        std::string line;
        bool more = reader != nullptr;
        while (more) {
            guard([&] {
                more = false;
                more = reader->readLine(line);
            });
            if (!more || !isServicePackLine(line)) continue;
            // A service-pack line without "Version: " names no version and is passed over.
            const std::size_t marker = line.find(kVersionMarker);
            if (marker == std::string::npos) continue;
            guard([&] { servicePack = servicePackVersion(line, marker); });
        }
        guard([&] { reader.reset(); });
    }

    if (servicePack.find('(') == std::string::npos) {
        std::string directory;
        guard([&] {
            directory = GetDOSEnvironmentVariable(platform_.environment, platform_.messageBox,
                                                  "SERVICEPACKDIR");
        });
        if (directory.empty()) guard([&] { directory = kDefaultServicePackDir; });
        std::string index;
        guard([&] {
            index = LoadIniString(platform_.profile, platform_.messageBox, "ServicePack", "SPIndex",
                                  directory + "\\InstallSP.ini", false);
        });
        if (!index.empty()) guard([&] { servicePack += " (" + index + ")"; });
    }
    guard([&] { elements_.VersionText(2).setCaption("Service Pack " + servicePack); });
}

}  // namespace ver2
