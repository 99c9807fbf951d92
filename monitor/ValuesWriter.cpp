// SPDX-License-Identifier: Apache-2.0
#include "monitor/ValuesWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace ver2::monitor {

namespace {

// Reads errno when it runs, so it has to come before any further call that may set it.
std::string errorText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Writes `bytes` to a fresh temporary file in `dirFd`, flushed, then renames it over `name`
// and flushes the directory: a reader sees the old file or the new one, never a part.
std::string replaceAt(int dirFd, const std::string& dirName, const std::string& name,
                      const std::string& bytes, bool* full = nullptr) {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name that exists, so a clash costs one attempt and draws six new
    // characters. Any other error would most likely come back each time and ends the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = "." + name + ".";
        // sizeof counts the closing NUL of kChars: 63 - 1 leaves 62 characters, so the index runs
        // from 0 to 61.
        for (int i = 0; i < 6; ++i) temp += kChars[random() % (sizeof kChars - 1)];
        fd =
            openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return errorText("cannot create a file in " + dirName);
    std::string error;
    size_t done = 0;
    // write() may take only part of the bytes: of 300, a first call may store 200, and the next
    // starts at offset 200 with the remaining 100.
    while (error.empty() && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = errorText("write failed");
        if (n > 0) done += static_cast<size_t>(n);
    }
    // The umask narrows the mode given to openat (077 would leave 0600); fchmod is not subject to
    // it.
    if (error.empty() && fchmod(fd, 0644) != 0) error = errorText("chmod failed");
    // The contents have to be on disk before the rename, or a power cut could leave the final name
    // on an incomplete file.
    if (error.empty() && fsync(fd) != 0) error = errorText("fsync failed");
    if (close(fd) != 0 && error.empty()) error = errorText("close failed");
    if (error.empty() && renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0)
        error = errorText("cannot replace " + (std::filesystem::path(dirName) / name).string());
    // Reads errno, so it has to come before unlinkat, which may set its own. A success stores
    // false and so clears the result of an earlier failure.
    if (full) *full = !error.empty() && (errno == ENOSPC || errno == EDQUOT);
    if (!error.empty()) {
        unlinkat(dirFd, temp.c_str(), 0);
        return error;
    }
    fsync(dirFd);  // the rename itself reaches the disk with the directory
    return "";
}

// The suffix has seven letters and replaceAt() draws six, so a temporary file can never take the
// reserve's name.
std::string reserveName(const std::string& name) {
    return "." + name + ".reserve";  // a leftover's name: a start removes it with them
}

void removeLeftoversAt(int dirFd, const std::string& name) {
    // closedir() closes the descriptor it was given, so the stream gets a duplicate and the
    // caller's dirFd stays open.
    const int dup = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return;
    DIR* d = fdopendir(dup);
    if (!d) {
        close(dup);
        return;
    }
    // The duplicate shares its read position with dirFd; without the rewind, a second call would
    // start where the first one ended and find nothing.
    rewinddir(d);
    const std::string prefix = "." + name + ".";
    // Names are collected first and removed after the listing, so that the directory does not
    // change while it is being read.
    std::vector<std::string> found;
    while (const dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(prefix, 0) == 0) found.emplace_back(e->d_name);
    closedir(d);
    for (const std::string& f : found) unlinkat(dirFd, f.c_str(), 0);
}

}  // namespace

// Opens the directory for this one call, without OutputDir's checks, lock or reserve. A bare file
// name has no parent path and means the current directory.
std::string writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errorText("cannot create a file in " + dir.string());
    const std::string error = replaceAt(dirFd, dir.string(), file.filename().string(), bytes);
    close(dirFd);
    return error;
}

void removeLeftovers(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    removeLeftoversAt(dirFd, file.filename().string());
    close(dirFd);
}

OutputDir::~OutputDir() {
    if (fd_ >= 0) close(fd_);  // also releases the lock
}

// The checks from the owner onwards look at the opened handle, not at the path, so they hold for
// the very directory that is written into later. A refusal after the opening leaves fd_ set;
// reopen() closes it then, otherwise the destructor does.
std::string OutputDir::open(const std::filesystem::path& dirIn, bool shared) {
    // "dir/" would follow a link named dir: the name is taken without its trailing slashes.
    std::string shown = dirIn.string();
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    const std::filesystem::path dir = shown;
    // reopen() passes path_ itself as dirIn, so dirIn must not be used after this assignment
    // expecting the old value; shown already holds its copy.
    path_ = dir;
    shared_ = shared;
    // Only the last component is created: a missing parent is a mistyped path, not a request
    // to build a tree (and mode 0755, whatever the umask, so the panel can read it).
    if (mkdir(dir.c_str(), 0755) == 0)
        chmod(dir.c_str(), 0755);
    else if (errno == ENOENT)
        return "cannot create " + shown + ": its parent directory does not exist";
    else if (errno != EEXIST)
        return errorText("cannot create " + shown);
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat st {};
            // With O_DIRECTORY and O_NOFOLLOW together, a link can fail with ENOTDIR just like a
            // plain file, so lstat tells the two apart for the message.
            if (lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                return shown + " is a symbolic link; give the directory itself";
            return shown + " is not a directory";
        }
        return errorText("cannot open " + shown);
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) return errorText("cannot open " + shown);
    if (!shared) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (st.st_uid != geteuid() && st.st_uid != 0)
            return shown + " belongs to user " + std::to_string(st.st_uid) +
                   ", who could replace the values file; use a directory of this user (" +
                   std::to_string(geteuid()) + ") or give --allow-shared-out";
        // Mode 0775 is refused for its group write bit (0020), 0755 passes. The sticky bit makes
        // no difference: 1777 is refused too.
        if (st.st_mode & (S_IWGRP | S_IWOTH))
            return shown + " can be written by other users (mode " + mode +
                   "), who could replace the values file; use a directory only this user can "
                   "write to or give --allow-shared-out";
    }
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock belongs to this open
    // handle and lasts until it is closed.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return "another ver2-monitor is already writing into " + shown;
        return errorText("cannot lock " + shown);
    }
    return "";
}

// No handle, as after a failed reopen(), counts as removed; a failing fstat does not.
bool OutputDir::removed() const {
    struct stat st {};
    return fd_ < 0 || (fstat(fd_, &st) == 0 && st.st_nlink == 0);
}

std::string OutputDir::reopen() {
    // The old handle has to go first: its lock would conflict with the one open() takes on the
    // same directory, even within one process.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    const std::string error = open(path_, shared_);
    if (!error.empty() && fd_ >= 0) close(fd_), fd_ = -1;  // refused: nothing is written there
    return error;
}

// Needs a successful open(). The reserve is renewed only after a success, and a failure to make it
// does not turn the result into an error.
std::string OutputDir::write(const std::string& name, const std::string& bytes) const {
    const std::string error = replaceAt(fd_, path_.string(), name, bytes, &full_);
    if (error.empty()) keepReserve(name);
    return error;
}

// Returns early when a regular file of at least kReserveSize bytes is there, so the usual call
// costs one look. A shorter one is replaced. Failure is silent, and writeReserve() then finds no
// reserve to open.
void OutputDir::keepReserve(const std::string& name) const {
    struct stat st {};
    if (fstatat(fd_, reserveName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kReserveSize))
        return;
    // Real blocks, written (not a hole): writing over them later needs no free space. Made
    // under a leftover's name, so that a run killed meanwhile leaves nothing a start keeps.
    const std::string temp = reserveName(name) + ".new";
    const int fd =
        openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string blocks(kReserveSize, '\n');
    const bool ok =
        ::write(fd, blocks.data(), blocks.size()) == static_cast<ssize_t>(blocks.size()) &&
        fsync(fd) == 0;
    // close() stands first in the condition so that the descriptor is released even when the write
    // failed.
    if (close(fd) == 0 && ok && renameat(fd_, temp.c_str(), fd_, reserveName(name).c_str()) == 0)
        return;
    unlinkat(fd_, temp.c_str(), 0);
}

// Opens without O_CREAT, so it works only while a reserve exists. The final rename turns the
// reserve into the file itself, which is why a second call fails until keepReserve() has made
// another.
std::string OutputDir::writeReserve(const std::string& name, const std::string& bytes) const {
    const std::string reserve = reserveName(name);
    if (bytes.size() > kReserveSize) return name + ": the file is larger than its reserve";
    const int fd = openat(fd_, reserve.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errorText("no reserve for " + name + " in " + path_.string());
    std::string error;
    if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        error = errorText("write into the reserve failed");
    // Cuts off the newlines behind the new text: 300 bytes over a reserve of 16384 leave a file of
    // 300. Truncating before the write would give the blocks back to a full disk, where others
    // could take them.
    if (error.empty() && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        error = errorText("truncating the reserve failed");
    if (error.empty() && fsync(fd) != 0) error = errorText("fsync failed");
    if (close(fd) != 0 && error.empty()) error = errorText("close failed");
    if (error.empty() && renameat(fd_, reserve.c_str(), fd_, name.c_str()) != 0)
        error = errorText("cannot replace " + (path_ / name).string());
    if (error.empty()) fsync(fd_);
    return error;
}

// The reserve and its unfinished ".new" file carry the same prefix and are removed too; the next
// successful write() makes the reserve again.
void OutputDir::removeLeftovers(const std::string& name) const {
    removeLeftoversAt(fd_, name);
}

// Sets the access time to the same second as well. A link is changed itself, not its target.
bool OutputDir::setModified(const std::string& name, std::time_t when) const {
    const timespec times[2] = {{when, 0}, {when, 0}};
    return utimensat(fd_, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<OutputDir::Stamp> OutputDir::stamp(const std::string& name) const {
    struct stat st {};
    if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The inode change time is included because setModified() can put the modification time back,
    // but doing so moves the change time.
    return Stamp{st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
                 st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

}  // namespace ver2::monitor
