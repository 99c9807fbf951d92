// SPDX-License-Identifier: Apache-2.0
#pragma once
// Small POSIX helpers shared by the Linux services: a file's change stamp, an owned file
// descriptor, and opening a regular file without ever blocking.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace ver2 {

// What identifies one state of a file: which file it is and when it last changed. Any write,
// rename-over or attribute change alters at least one part, also within the same second.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

inline FileStamp stampOf(const struct stat& st) {
    auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

enum class OpenResult { Opened, Missing, NotRegular, Unreadable };

// Opens a regular file for reading. The type is checked before opening, so a FIFO or device is
// never opened; the open is non-blocking and the opened file must be the one checked (a swap
// in between reads as not regular). On success `fd` and `st` describe the open file.
// openRegular for a caller that has just stat'ed the path: `statResult` and `st` are that
// stat's result and status.
inline OpenResult openStatted(const std::string& nativePath, int statResult, UniqueFd& fd,
                              struct stat& st) {
    if (statResult != 0)
        return errno == ENOENT || errno == ENOTDIR ? OpenResult::Missing : OpenResult::Unreadable;
    if (!S_ISREG(st.st_mode)) return OpenResult::NotRegular;
    UniqueFd opened(::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (opened.get() < 0) return errno == ENOENT ? OpenResult::Missing : OpenResult::Unreadable;
    struct stat now;
    if (::fstat(opened.get(), &now) != 0) return OpenResult::Unreadable;
    if (!S_ISREG(now.st_mode) || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return OpenResult::NotRegular;
    st = now;
    fd = std::move(opened);
    return OpenResult::Opened;
}

inline OpenResult openRegular(const std::string& nativePath, UniqueFd& fd, struct stat& st) {
    const int statResult = ::stat(nativePath.c_str(), &st);
    return openStatted(nativePath, statResult, fd, st);
}

// True when the last component of a native path starts with a dot (".x", not "." or "..").
inline bool isHiddenName(const std::string& nativePath) {
    std::string_view p(nativePath);
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const std::string_view name = p.substr(p.find_last_of('/') + 1);
    return name.size() > 1 && name[0] == '.' && name != "..";
}

}  // namespace ver2
