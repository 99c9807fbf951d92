// SPDX-License-Identifier: Apache-2.0
#include "monitor/sources/Attribute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace ver2::monitor {

namespace {

constexpr long kSysfsMagic = 0x62656572;  // statfs' f_type of sysfs
// Files kept open by one thread at most: well below the usual limit of 1024 descriptors, so
// that an open for a file not kept never fails for want of one.
constexpr std::size_t kMaxKept = 512;

// A directory of kept files off sysfs (a test's or a bench's board): when it has not changed
// since the last batch of reads and not within the last second, no file of it has been put
// in place of another (a rename or a new file changes the directory's time), so its kept files
// are read without a look at each path. A change later than that is seen at the next batch; a
// time within the last second may be the same as that of a change just made (the clock of a
// file's times is coarse), so until the directory's time is a second old each file's path is
// looked at.
struct Dir {
    bool known = false;
    bool settled = false;  // its kept files are its files, as of `batch`
    unsigned batch = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
};
struct Kept {
    int fd;
    bool sysfs;  // a sysfs attribute stays the same file while its path names one
    dev_t dev;
    ino_t ino;
    Dir* dir;  // off sysfs: the file's directory (a node of KeptFiles::dirs, which stays put)
};
struct KeptFiles {
    bool on = false;
    std::unordered_map<std::string, Kept> files;
    std::unordered_map<std::string, Dir> dirs;
    KeptFiles() = default;
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;
    ~KeptFiles() { clear(); }
    void clear() {
        for (const auto& kept : files) close(kept.second.fd);
        files.clear();
        dirs.clear();
    }
};
thread_local KeptFiles tKept;
std::atomic<unsigned> gBatch{0};

// Whether the directory's kept files are still its files without a look at each (above).
bool settled(Dir& d, const std::string& path) {
    const unsigned batch = gBatch.load(std::memory_order_relaxed);
    if (d.known && d.batch == batch) return d.settled;
    struct stat st {};
    const std::string dir = path.substr(0, path.rfind('/'));
    if (stat(dir.c_str(), &st) != 0) {
        d = {};
        return false;
    }
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool same = d.known && st.st_dev == d.dev && st.st_ino == d.ino &&
                      st.st_mtim.tv_sec == d.mtime.tv_sec && st.st_mtim.tv_nsec == d.mtime.tv_nsec;
    const bool old = now.tv_sec - st.st_mtim.tv_sec >= 2;  // at least a whole second between
    d = {true, same && old, batch, st.st_dev, st.st_ino, st.st_mtim};
    return d.settled;
}

// The kept file's bytes: nothing when it is not kept or no longer the file of its path (then
// it is let go, for the caller to open the path again); `failed` when its read failed.
std::optional<std::string> readKept(const std::string& path, std::size_t cap, bool& failed) {
    const auto it = tKept.files.find(path);
    if (it == tKept.files.end()) return std::nullopt;
    const Kept& k = it->second;
    struct stat st {};
    if (k.sysfs || settled(*k.dir, path) ||
        (stat(path.c_str(), &st) == 0 && st.st_dev == k.dev && st.st_ino == k.ino)) {
        char buf[256];
        const ssize_t n = pread(k.fd, buf, std::min(cap, sizeof buf), 0);
        if (n >= 0) return std::string(buf, static_cast<std::size_t>(n));
        if (errno != ENODEV && errno != ESTALE && errno != EBADF) {
            failed = true;  // a sensor's own error (EIO, ENODATA): the file is still its file
            return std::nullopt;
        }
    }
    close(k.fd);
    tKept.files.erase(it);
    return std::nullopt;
}

}  // namespace

void keepFilesInThisThread() {
    tKept.on = true;
}

void newBatchOfReads() {
    gBatch.fetch_add(1, std::memory_order_relaxed);
}

std::optional<std::string> readBytes(const std::string& path, int flags, bool regularOnly,
                                     std::size_t cap, bool keep) {
    keep = keep && tKept.on;
    if (keep) {
        bool failed = false;
        if (auto kept = readKept(path, cap, failed)) return kept;
        if (failed) return std::nullopt;
    }
    const int fd = open(path.c_str(), flags | O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const bool regular = (keep || regularOnly) && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regularOnly && !regular) {
        close(fd);
        return std::nullopt;
    }
    char buf[256];  // an attribute is one short line
    const ssize_t n = read(fd, buf, std::min(cap, sizeof buf));
    if (n < 0) {
        close(fd);
        return std::nullopt;
    }
    if (regular && keep) {
        if (tKept.files.size() >= kMaxKept) tKept.clear();  // chips come and go: start afresh
        struct statfs fs {};
        const bool sysfs = fstatfs(fd, &fs) == 0 && fs.f_type == kSysfsMagic;
        Dir* dir = sysfs ? nullptr : &tKept.dirs[path.substr(0, path.rfind('/'))];
        tKept.files[path] = {fd, sysfs, st.st_dev, st.st_ino, dir};
    } else {
        close(fd);
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

std::optional<std::string> readAttribute(const std::string& path) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
    auto s = readBytes(path, O_NONBLOCK, true, 256);
    if (!s) return std::nullopt;
    s->resize(std::min(s->size(), s->find('\n')));
    while (!s->empty() && (s->back() == ' ' || s->back() == '\r')) s->pop_back();
    return s;
}

std::optional<double> readNumber(const std::string& p) {
    const auto s = readAttribute(p);
    if (!s || s->empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(s->c_str(), &end);
    // strtod stops at the first character that does not fit: "42 C" gives 42, while "abc" leaves
    // `end` at the start and gives nothing.
    if (end == s->c_str()) return std::nullopt;
    return d;
}

}  // namespace ver2::monitor
