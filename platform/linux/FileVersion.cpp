// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/FileVersion.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/linux/PathMapper.h"

namespace ver2 {

namespace {

constexpr int kReadAttempts = 8;
constexpr int64_t kSecondNs = 1'000'000'000;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int FileSource::stat(const std::string& path, std::string& nativePath, struct stat& st) {
    return statNativePath(path, nativePath, st);
}

// The type was checked by the stat, so a FIFO or device is never opened on purpose; one
// swapped in between is opened non-blocking and refused by its status before any read.
FileSource::Read FileSource::read(const std::string& nativePath, struct stat& st, std::size_t cap,
                                  std::string& bytes) {
    const UniqueFd fd(::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? Read::Replaced : Read::Failed;
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Read::Failed;
    if (!sameFile(opened, st)) return Read::Replaced;
    bytes.assign(std::min<std::size_t>(static_cast<std::size_t>(opened.st_size), cap) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > cap) return Read::Failed;
            bytes.resize(std::min(bytes.size() * 2, cap + 1));
        }
        const std::size_t room = bytes.size() - used;
        const ssize_t n = ::read(fd.get(), bytes.data() + used, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Read::Failed;
        used += static_cast<std::size_t>(n);
        // A regular file gives less than asked only at its end.
        if (static_cast<std::size_t>(n) < room) break;
    }
    bytes.resize(used);
    // A write in place during the read shows in the status afterwards (size or times).
    struct stat after;
    if (::fstat(fd.get(), &after) != 0) return Read::Failed;
    if (stampOf(after) != stampOf(opened) || static_cast<off_t>(used) != after.st_size)
        return Read::Changed;
    st = after;
    return Read::Done;
}

int64_t FileSource::nowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return int64_t{t.tv_sec} * kSecondNs + t.tv_nsec;
}

// File times come from the kernel's coarse clock, which steps once per timer tick; two ticks
// leave room for a clock read just before the step. A file whose times are whole seconds is
// on a file system that keeps seconds only (or two, as FAT does).
int64_t FileSource::granularityNs(const FileStamp& stamp) {
    if (stamp.modifiedNs % kSecondNs == 0 && stamp.changedNs % kSecondNs == 0) return 2 * kSecondNs;
    static const int64_t tick = [] {
        timespec res{};
        if (::clock_getres(CLOCK_REALTIME_COARSE, &res) != 0) return int64_t{10'000'000};
        return int64_t{res.tv_sec} * kSecondNs + res.tv_nsec;
    }();
    return 2 * tick;
}

FileSource& FileSource::system() {
    static FileSource disk;
    return disk;
}

// Only the modification time matters: every write of data sets it to the clock's present step,
// so once the stamp was read past the granularity of that time, a later write shows as a new
// modification time. A change of status alone (mode, owner, times set) changes no content.
bool racilyClean(const FileStamp& stamp, int64_t nowNs, int64_t granularityNs) {
    return stamp.modifiedNs >= nowNs - granularityNs;
}

uint64_t contentDigest(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes) ^ (uint64_t{bytes.size()} << 1);
}

std::optional<std::string> readVersion(FileSource& source, const std::string& path,
                                       std::string& nativePath, struct stat& st, std::size_t cap,
                                       bool* replacedEachTime) {
    if (replacedEachTime) *replacedEachTime = false;
    std::string bytes;
    for (int attempt = 1;; ++attempt) {
        switch (source.read(nativePath, st, cap, bytes)) {
            case FileSource::Read::Done:
                return bytes;
            case FileSource::Read::Failed:
                return std::nullopt;
            case FileSource::Read::Changed:
                if (attempt == kReadAttempts) return bytes;
                break;
            case FileSource::Read::Replaced:
                if (attempt == kReadAttempts) {
                    if (replacedEachTime) *replacedEachTime = true;
                    return std::nullopt;
                }
                break;
        }
        if (source.stat(path, nativePath, st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::size_t>(st.st_size) > cap)
            return std::nullopt;
    }
}

}  // namespace ver2
