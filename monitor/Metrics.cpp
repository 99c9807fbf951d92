// SPDX-License-Identifier: Apache-2.0
#include "monitor/Metrics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef VER2_VERSION
#define VER2_VERSION "unknown"
#endif

namespace ver2::monitor {
namespace {

// Label values of the items, in item order (the config file's section names).
constexpr std::array<const char*, kItemCount> kItemLabels = {
    "fans", "voltage", "cmos_battery", "harddisk", "temperature", "ups"};

// Label values of the message symbols, by symbol digit 1..4.
constexpr std::array<const char*, 4> kSymbolLabels = {"warning", "error", "information",
                                                      "maintenance"};

void family(std::string& s, const char* name, const char* help) {
    s += "# HELP ";
    s += name;
    s += ' ';
    s += help;
    s += "\n# TYPE ";
    s += name;
    s += " gauge\n";
}

std::string number(double v, const char* format) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::string renderMetrics(const ValuesContent& c, double passTimeSeconds) {
    std::string s;
    s.reserve(1024);
    family(s, "ver2_item_status",
           "Evaluated status of a monitored item as the panel shows it: 1 ok, 2 warning, "
           "3 failure. Items without a source have no series.");
    for (int i = 0; i < kItemCount; ++i)
        if (c.status[i])
            s += std::string("ver2_item_status{item=\"") + kItemLabels[i] + "\"} " +
                 std::to_string(*c.status[i]) + "\n";
    if (c.charge) {
        family(s, "ver2_ups_charge_ratio", "State of charge of the UPS, 0 to 1.");
        s += "ver2_ups_charge_ratio " + number(*c.charge / 100.0, "%.2f") + "\n";
    }
    std::array<int, 4> counts{};
    for (const Message& m : c.messages)
        if (m.symbol >= 1 && m.symbol <= 4) ++counts[m.symbol - 1];
    family(s, "ver2_messages", "Messages in the values file, by symbol.");
    for (int i = 0; i < 4; ++i)
        s += std::string("ver2_messages{symbol=\"") + kSymbolLabels[i] + "\"} " +
             std::to_string(counts[i]) + "\n";
    family(s, "ver2_last_pass_timestamp_seconds",
           "Time of the monitor's last pass, in seconds since the epoch.");
    s += "ver2_last_pass_timestamp_seconds " + number(passTimeSeconds, "%.3f") + "\n";
    family(s, "ver2_build_info", "Version of ver2-monitor; the value is always 1.");
    s += "ver2_build_info{version=\"" VER2_VERSION "\"} 1\n";
    return s;
}

TextfileWriter::TextfileWriter(std::filesystem::path dir, std::ostream& err)
    : dir_(std::move(dir)), err_(err) {
    const std::string prefix = std::string(".") + kMetricsFileName + ".";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            std::filesystem::remove(e.path(), ec);
}

TextfileWriter::~TextfileWriter() {
    dropSpare();
    if (current_ >= 0) close(current_);
}

void TextfileWriter::dropSpare() {
    if (spare_ < 0) return;
    close(spare_);
    unlink(spareName_.c_str());  // a reader still in it keeps its content
    spare_ = -1;
}

namespace {

// Writes `text` from the start of `fd`, which then ends there, and sets its time when asked.
// Returns an error text, empty on success.
std::string fill(int fd, const std::string& text, std::optional<std::time_t> mtime, bool reused,
                 off_t size) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (n < 0 && errno != EINTR) return std::strerror(errno);
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (reused && size > off_t(text.size()) && ftruncate(fd, off_t(text.size())) != 0)
        return std::strerror(errno);
    // Readable by the node exporter, which runs as another user. A lease break (someone
    // opening the hidden name while the file is written again) is told by a signal that is
    // ignored unless handled, instead of SIGIO, which would end the service; the opener waits
    // until the lease is given back.
    if (!reused && (fchmod(fd, 0644) != 0 || fcntl(fd, F_SETSIG, SIGURG) != 0))
        return std::strerror(errno);
    if (mtime) {
        const timespec times[2] = {{*mtime, 0}, {*mtime, 0}};
        if (futimens(fd, times) != 0) return std::strerror(errno);
    }
    return "";
}

}  // namespace

int TextfileWriter::reuseSpare(const std::string& text, std::optional<std::time_t> mtime) {
    if (spare_ < 0) return -1;
    if (fcntl(spare_, F_SETLEASE, F_WRLCK) != 0) {
        dropSpare();  // still open elsewhere (or no leases here): a new file instead
        return -1;
    }
    const bool ok = fill(spare_, text, mtime, true, spareSize_).empty();
    fcntl(spare_, F_SETLEASE, F_UNLCK);
    if (!ok) {
        dropSpare();
        return -1;
    }
    const int fd = spare_;
    spare_ = -1;
    return fd;
}

std::string TextfileWriter::replace(const std::string& text, std::optional<std::time_t> mtime) {
    const std::string target = file().string();
    std::string error;
    // The kept spare first; a new file when there is none, it is in use, or its name is gone.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string temp = spareName_;
        ino_t ino = spareIno_;
        int fd = attempt == 0 ? reuseSpare(text, mtime) : -1;
        if (fd < 0) {
            temp = (dir_ / (std::string(".") + kMetricsFileName + ".XXXXXX")).string();
            fd = mkostemp(temp.data(), O_CLOEXEC);
            if (fd < 0) return "cannot write " + target + ": " + std::strerror(errno);
            struct stat st {};
            error = fstat(fd, &st) == 0 ? fill(fd, text, mtime, false, 0) : std::strerror(errno);
            ino = st.st_ino;
            if (!error.empty()) {
                close(fd), unlink(temp.c_str());
                return "cannot write " + target + ": " + error;
            }
            attempt = 1;  // nothing to retry with
        }
        // Swapping the new file in is as atomic for a reader as a rename over the old one,
        // and spares the flush that ext4 starts on every rename over an existing file
        // (auto_da_alloc); the displaced file, when this writer made it, is the next spare.
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            // The displaced file is the next spare only when it is the one this writer left
            // there (another program may have put its own file in place).
            struct stat st {};
            if (current_ >= 0 && fstatat(AT_FDCWD, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                st.st_ino == currentIno_) {
                spare_ = current_, spareName_ = temp, spareIno_ = currentIno_,
                spareSize_ = currentSize_;
            } else {
                if (current_ >= 0) close(current_);
                unlink(temp.c_str());
            }
            current_ = fd, currentIno_ = ino, currentSize_ = off_t(text.size());
            return "";
        }
        if (std::rename(temp.c_str(), target.c_str()) == 0) {  // the first file, or no swap
            if (current_ >= 0) close(current_);
            current_ = fd, currentIno_ = ino, currentSize_ = off_t(text.size());
            return "";
        }
        error = std::strerror(errno);
        close(fd);
        unlink(temp.c_str());
    }
    return "cannot write " + target + ": " + error;
}

bool TextfileWriter::write(const std::string& text, std::optional<std::time_t> mtime) {
    const std::string error = replace(text, mtime);
    if (error != lastError_) {
        if (!error.empty())
            err_ << "ver2-monitor: " << error << std::endl;
        else
            err_ << "ver2-monitor: writing " << file().string() << " again" << std::endl;
    }
    lastError_ = error;
    return error.empty();
}

}  // namespace ver2::monitor
