// SPDX-License-Identifier: Apache-2.0
#include "bench/BenchFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace ver2::bench {

namespace {

// The smallest complete pictures: a 1 x 1 GIF and a 1 x 1 24-bit BMP.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
    "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
    "\x02\x02\x44\x01\x00;",
    43);

std::string bmp() {
    // 14 bytes of file header, 40 of info header and one row of 4 make 58. The row is a single
    // 3-byte pixel padded to a multiple of four; bytes not set below stay zero, which makes the
    // pixel black.
    std::string b(58, '\0');
    auto put32 = [&](std::size_t at, uint32_t v) {
        // Lowest byte first, as BMP requires: 58 becomes 3A 00 00 00.
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, 58);   // file size
    put32(10, 54);  // pixel offset
    put32(14, 40);  // info header size
    put32(18, 1);   // width
    put32(22, 1);   // height
    b[26] = 1;      // planes
    b[28] = 24;     // bits per pixel
    put32(34, 4);   // image size: one padded row
    return b;
}

// Parts of picture file names; `writeInstallation` makes a plain and a "Gr" file from each, per
// width.
constexpr const char* kItems[] = {"Cab", "Fan", "Volt", "Batt", "HD", "Temp", "Accu"};

}  // namespace

Scratch::Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ver2-bench-XXXXXX").string();
    // `mkdtemp` replaces the X characters in place, so `pattern` holds the real directory name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch dir");
    path_ = pattern;
}

Scratch::~Scratch() {
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

// Creates missing directories on the way. `relative` must not be an absolute path, because joining
// would then discard the scratch directory. The temporary stream is closed at the end of its
// statement, so the bytes are handed over before the path is returned; binary mode keeps line ends
// as given.
std::filesystem::path Scratch::write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// Writes 19 pictures per width (one background, 7 x 2 item pictures, 4 symbols), 38 in total, and
// three text files. The drive-c tree lies beside the installation and is reached through the
// variables set by `useInstallation`.
std::string writeInstallation(const Scratch& root) {
    for (const char* width : {"800", "1280"}) {
        const std::string w = width;
        root.write("install/Kastrel/KastrelVer2_" + w + ".bmp", bmp());
        for (const char* item : kItems) {
            root.write("install/Kastrel/KastrelVer2_" + std::string(item) + "_" + w + ".gif", kGif);
            root.write("install/Kastrel/KastrelVer2_" + std::string(item) + "Gr_" + w + ".gif",
                       kGif);
        }
        for (int n = 1; n <= 4; ++n)
            root.write("install/Kastrel/KastrelVer2_Mess" + std::to_string(n) + "_" + w + ".gif",
                       kGif);
    }
    root.write("install/Parameter/Program.ini",
               "[Project]\r\nName=Line Control\r\nVersion=3.4\r\n");
    root.write("drive-c/Software.txt",
               "Software inventory of this PC\r\n"
               "Operating system: Service Pack XP (Version: 3.0)\r\n"
               "Line Control 3.4\r\n"
               "Line Control Service Pack 2 (Version: 2.1)\r\n"
               "Diagnostics monitor 2.0\r\n");
    root.write("drive-c/ServicePacks/InstallSP.ini", "[ServicePack]\r\nSPIndex=4\r\n");
    // Ends in a separator because the panel adds none to its base directory.
    return (root.path() / "install").string() + "/";
}

// Changes the environment of the whole process, replacing earlier values.
void useInstallation(const Scratch& root) {
    setenv("VER2_DRIVE_C", (root.path() / "drive-c").c_str(), 1);
    setenv("SERVICEPACKDIR", (root.path() / "drive-c" / "ServicePacks").c_str(), 1);
}

void markWritten(const std::filesystem::path& file) {
    markWritten(file, std::chrono::nanoseconds(0));
}

void markWritten(const std::filesystem::path& file, std::chrono::nanoseconds ago) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[1]);
    // Works on a single nanosecond count so that the subtraction can borrow from the seconds: 5.2
    // s less 0.5 s becomes 4 s and 700,000,000 ns, where subtracting from `tv_nsec` alone would go
    // negative.
    const int64_t ns = int64_t{times[1].tv_sec} * 1'000'000'000 + times[1].tv_nsec - ago.count();
    times[1].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // Index 0 is the access time and index 1 the modification time; both get the same value.
    times[0] = times[1];
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + file.string());
}

}  // namespace ver2::bench
