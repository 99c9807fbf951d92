// SPDX-License-Identifier: Apache-2.0
// ver2.prom replaced on a POSIX file system (monitor/windows/WindowsOutputDir.cpp: Windows).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "monitor/Metrics.h"

namespace ver2::monitor {

TextfileWriter::TextfileWriter(std::filesystem::path dir, std::ostream& err)
    : dir_(std::move(dir)), err_(err) {
    const std::string prefix = std::string(".") + kMetricsFileName + ".";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            std::filesystem::remove(e.path(), ec);
}

std::string TextfileWriter::replace(const std::string& text,
                                    std::optional<std::time_t> mtime) const {
    const std::string target = file().string();
    std::string temp = (dir_ / (std::string(".") + kMetricsFileName + ".XXXXXX")).string();
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return "cannot write " + target + ": " + std::strerror(errno);
    std::string error;
    for (std::size_t done = 0; error.empty() && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR) error = std::strerror(errno);
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    // Readable by the node exporter, which runs as another user.
    if (error.empty() && fchmod(fd, 0644) != 0) error = std::strerror(errno);
    if (error.empty() && mtime) {
        const timespec times[2] = {{*mtime, 0}, {*mtime, 0}};
        if (futimens(fd, times) != 0) error = std::strerror(errno);
    }
    if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
    if (error.empty()) {
        // Swapping the new file in and then removing the old one is as atomic for a reader
        // as a rename over it, and spares the flush that ext4 starts on every rename over an
        // existing file (auto_da_alloc); that flush cost more than the rest of a pass.
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
            return unlink(temp.c_str()), "";
        if (std::rename(temp.c_str(), target.c_str()) == 0) return "";  // first file, or no swap
        error = std::strerror(errno);
    }
    unlink(temp.c_str());
    return "cannot write " + target + ": " + error;
}

}  // namespace ver2::monitor
