// SPDX-License-Identifier: Apache-2.0
#include "bench/SyscallCount.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

namespace ver2::bench {
namespace {
// Defines common file functions under their C library names, so that calls resolved to these
// definitions pass through here, are counted and go on to the real function. Counting is on only
// while a CountSyscalls exists, and both the switch and the tally belong to the calling thread, so
// work on other threads is not included.
thread_local bool counting = false;
thread_local SyscallCounts tally;
}  // namespace

// The C library's definition of `name`, behind this file's.
template <class F>
F next(const char* name) {
    // RTLD_NEXT looks the name up in the objects loaded after this one; a plain lookup could
    // return the wrapper itself and recurse without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
// An open raises both figures, so `opens` is a part of `calls` and not an addition to it.
void count(bool isOpen) {
    if (!counting) return;
    ++tally.calls;
    if (isOpen) ++tally.opens;
}

CountSyscalls::CountSyscalls() {
    // Starts again from zero, so a thread should have one counter at a time: a nested one would
    // wipe the outer tally and end its counting.
    tally = {};
    counting = true;
}
CountSyscalls::~CountSyscalls() {
    // The tally itself stays until the next counter starts on this thread.
    counting = false;
}
const SyscallCounts& CountSyscalls::counts() const {
    return tally;
}

}  // namespace ver2::bench

using ver2::bench::count;
using ver2::bench::next;

extern "C" {

int stat(const char* path, struct stat* st) {
    // Looked up on the first call and kept, so later calls cost no dlsym; the other wrappers do
    // the same.
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    count();
    return real(path, st);
}
int lstat(const char* path, struct stat* st) {
    static const auto real = next<int (*)(const char*, struct stat*)>("lstat");
    count();
    return real(path, st);
}
int fstat(int fd, struct stat* st) {
    static const auto real = next<int (*)(int, struct stat*)>("fstat");
    count();
    return real(fd, st);
}
int open(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    // The mode argument is read only for flags with which a caller passes one; otherwise it stays
    // 0.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    count(true);
    return real(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    count(true);
    return real(dir, path, flags, mode);
}
DIR* opendir(const char* path) {
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    // Counted as one call and one open, however many system calls the library makes inside.
    count(true);
    return real(path);
}
int access(const char* path, int mode) {
    static const auto real = next<int (*)(const char*, int)>("access");
    count();
    return real(path, mode);
}
ssize_t read(int fd, void* buf, size_t n) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    count();
    return real(fd, buf, n);
}
int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    count();
    return real(fd);
}

}  // extern "C"
