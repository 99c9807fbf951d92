// SPDX-License-Identifier: Apache-2.0
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Failure.h"
#include "platform/common/LineReader.h"
#include "platform/linux/FileVersion.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/PathMapper.h"
#include "platform/linux/PosixFile.h"

namespace ver2 {

namespace {

constexpr std::size_t kMaxCompared = 16u << 20;  // the profile reader's size cap

// The mapped path of a panel path and its status. A FIFO, a device or a socket is no file the
// values can be read from: "Path/File access error", as the Windows build reports it.
struct stat statOrRaise(FileSource& source, const std::string& path, std::string& nativePath) {
    struct stat st;
    if (source.stat(path, nativePath, st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) raisePathFileAccess();
        return st;
    }
    // A name too long for the file system cannot exist: not found, as the system says.
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) raiseFileNotFound();
    raisePathFileAccess();
}

// The lines of an open file descriptor.
class FdLineReader : public LineReader {
  public:
    FdLineReader(UniqueFd fd, CodePageRef cp, off_t size)
        : LineReader(std::move(cp), static_cast<std::size_t>(size)), fd_(std::move(fd)) {}

  protected:
    std::size_t readSome(char* buf, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), buf, n);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) raisePathFileAccess();
            return static_cast<std::size_t>(got);
        }
    }

  private:
    UniqueFd fd_;
};

}  // namespace

struct LinuxFiles::Impl {
    // Per native path: the version recorded by the last reset, and the one the last attribute
    // read saw (what the next reset records). A version is its stamp, and where that stamp was
    // racily clean when read (see racilyClean) also a digest of the content, because the stamp
    // alone may hide an in-place write of the same size.
    struct Version {
        FileStamp stamp;
        bool racy = false;
        std::optional<uint64_t> digest;  // of a racy version; none when it could not be read
    };
    struct Marks {
        std::optional<Version> reset, seen;
        std::optional<FileStamp> accessChecked;  // the state whose write permission is known
        bool readOnly = false;
    };
    CodePageRef cp;
    FileSource* source = &FileSource::system();
    std::unordered_map<std::string, Marks> marks;

    // The version of the file just stat'ed as `st` at `nowNs` (taken before the stat).
    Version observe(const std::string& path, const std::string& nativePath, const struct stat& st,
                    int64_t nowNs) {
        Version v;
        v.stamp = stampOf(st);
        v.racy = S_ISREG(st.st_mode) && racilyClean(v.stamp, nowNs, source->granularityNs(v.stamp));
        if (v.racy) v.digest = digestNow(path, nativePath, st);
        return v;
    }

    std::optional<uint64_t> digestNow(const std::string& path, std::string nativePath,
                                      struct stat st) {
        const std::optional<std::string> bytes =
            readVersion(*source, path, nativePath, st, kMaxCompared);
        if (!bytes) return std::nullopt;
        return contentDigest(*bytes);
    }

    // The archive equivalent: the file is not the version recorded at the last reset (or was
    // never reset). Where the recorded stamp was racily clean, an equal stamp is not enough:
    // the content decides, and once it is found unchanged past the granularity the recorded
    // version is clean, so an unchanged file costs a single stat again.
    bool changedSinceReset(Marks& m, const std::string& path, const std::string& nativePath,
                           const struct stat& st) {
        if (!m.reset || m.reset->stamp != m.seen->stamp) return true;
        if (!m.reset->racy) return false;
        const std::optional<uint64_t> now =
            m.seen->racy ? m.seen->digest : digestNow(path, nativePath, st);
        if (!now || !m.reset->digest || *now != *m.reset->digest) return true;
        if (!m.seen->racy) m.reset = m.seen;
        return false;
    }
};

LinuxFiles::LinuxFiles() : impl_(std::make_unique<Impl>()) {}
LinuxFiles::LinuxFiles(const CodePage& cp)
    : impl_(std::make_unique<Impl>(Impl{cp, &FileSource::system(), {}})) {}
LinuxFiles::LinuxFiles(const CodePage& cp, FileSource& source)
    : impl_(std::make_unique<Impl>(Impl{cp, &source, {}})) {}
LinuxFiles::~LinuxFiles() = default;

// Read-only when this process cannot write it, hidden for a leading dot, directory, and archive
// when the file changed since the last reset (or was never reset).
int16_t LinuxFiles::getAttributes(const std::string& path) {
    const int64_t now = impl_->source->nowNs();  // before the stat: see racilyClean
    std::string nativePath;
    const struct stat st = statOrRaise(*impl_->source, path, nativePath);
    Impl::Marks& m = impl_->marks[nativePath];
    m.seen = impl_->observe(path, nativePath, st, now);
    // A change of mode, owner or ACL gives the file a new status-change time, so the write
    // permission is asked again only for a file in a new state; a refresh that finds the file
    // unchanged costs a single stat.
    if (m.accessChecked != m.seen->stamp) {
        m.readOnly = ::access(nativePath.c_str(), W_OK) != 0;
        m.accessChecked = m.seen->stamp;
    }
    int16_t flags = 0;
    if (m.readOnly) flags |= attr::ReadOnly;
    if (isHiddenName(nativePath)) flags |= attr::Hidden;
    if (S_ISDIR(st.st_mode)) flags |= attr::Directory;
    if (impl_->changedSinceReset(m, path, nativePath, st)) flags |= attr::Archive;
    return flags;
}

// Records the version the last attribute read saw, not the current one: a write that landed
// since then keeps the archive flag set for the next read. The file itself is not touched.
void LinuxFiles::setAttributesNormal(const std::string& path) {
    const int64_t now = impl_->source->nowNs();
    std::string nativePath;
    const struct stat st = statOrRaise(*impl_->source, path, nativePath);
    Impl::Marks& m = impl_->marks[nativePath];
    m.reset = m.seen ? *m.seen : impl_->observe(path, nativePath, st, now);
}

bool LinuxFiles::isPlainFile(const std::string& path) {
    std::string nativePath;
    struct stat st;
    return statNativePath(path, nativePath, st) == 0 && S_ISREG(st.st_mode) &&
           !isHiddenName(nativePath);
}

std::unique_ptr<TextReader> LinuxFiles::openText(const std::string& path) {
    UniqueFd fd;
    std::string nativePath;
    struct stat st;
    const int statResult = statNativePath(path, nativePath, st);
    switch (openStatted(nativePath, statResult, fd, st)) {
        case OpenResult::Opened:
            return std::make_unique<FdLineReader>(std::move(fd), impl_->cp, st.st_size);
        case OpenResult::Missing:
            raiseFileNotFound();
        default:
            raisePathFileAccess();
    }
}

}  // namespace ver2
