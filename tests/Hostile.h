// SPDX-License-Identifier: Apache-2.0
#pragma once
// Helpers for the hostile-file tests: make the nasty things a values file or an inventory can
// be, guard a call against hanging, and watch the process's peak memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <string>

namespace ver2::test {

// What a hostile path is made of; each kind is one row of the tables.
enum class Hostile {
    Directory,
    FifoWithoutWriter,
    SymlinkToDevZero,
    SymlinkLoop,
    Sparse100MB,
    RandomBytes,
    Unreadable,  // no read permission (made and read as an unprivileged user)
};

inline std::string randomBytes(std::size_t n, unsigned seed = 8) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(gen() & 0xFF);
    return out;
}

// Puts a hostile thing at `p` (which must not exist yet). False when the case cannot be made
// here: an unreadable file as root (run it through asUnprivilegedUser).
inline bool makeHostile(Hostile kind, const std::filesystem::path& p) {
    namespace fs = std::filesystem;
    switch (kind) {
        case Hostile::Directory:
            return fs::create_directory(p);
        case Hostile::FifoWithoutWriter:
            return ::mkfifo(p.c_str(), 0644) == 0;
        case Hostile::SymlinkToDevZero:
            fs::create_symlink("/dev/zero", p);
            return true;
        case Hostile::SymlinkLoop:
            fs::create_symlink(p.filename().string() + ".loop", p);
            fs::create_symlink(p.filename(), p.string() + ".loop");
            return true;
        case Hostile::Sparse100MB: {
            const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const bool ok = fd >= 0 && ::ftruncate(fd, 100 << 20) == 0;
            if (fd >= 0) ::close(fd);
            return ok;
        }
        case Hostile::RandomBytes: {
            FILE* f = std::fopen(p.c_str(), "wb");
            const std::string bytes = randomBytes(64 * 1024);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            return true;
        }
        case Hostile::Unreadable: {
            if (::geteuid() == 0) return false;  // root reads it anyway
            std::FILE* f = std::fopen(p.c_str(), "wb");
            std::fputs("[MB_DIAG_CURRENT]\nIPC_FANS=2\nNO_OF_MESSAGES=1\nMESSAGE_1=1x\n", f);
            std::fclose(f);
            return ::chmod(p.c_str(), 0) == 0;
        }
    }
    return false;
}

// Whether a case must run without root's rights to mean anything.
inline bool needsUnprivilegedUser(Hostile kind) {
    return kind == Hostile::Unreadable;
}

// Removes whatever is at `p` (and a loop's partner) so a good file can take its place.
inline void removeHostile(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
    std::filesystem::remove(p.string() + ".loop", ec);
}

// Runs `call` and fails the test (ending the process: a hung call cannot be taken back) when
// it has not returned within a generous bound. This catches a hang, it measures no speed: the
// bound is far above what the call needs on one loaded processor under the sanitizers (a
// call of half a second took over 5 s on one core beside the rest of the suite).
inline void withinHangGuard(const std::string& what, const std::function<void()>& call) {
    constexpr int kBoundSeconds = 120;
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(kBoundSeconds)) == std::future_status::ready) {
        done.get();
        return;
    }
    std::fprintf(stderr, "HANG: %s did not return within %d s\n", what.c_str(), kBoundSeconds);
    std::fflush(stderr);
    std::_Exit(1);
}

// The process's peak resident memory in MB so far.
inline long peakRssMb() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss / 1024;
}

// How much a hostile input may raise the peak: far below the file sizes in the table, far
// above what reading a values file needs. The address sanitizer holds freed memory back in
// its quarantine (256 MB by default), so there the peak follows everything ever allocated.
#if defined(__SANITIZE_ADDRESS__)
#define VER2_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VER2_TEST_ASAN 1
#endif
#endif
#ifdef VER2_TEST_ASAN
inline constexpr long kMemoryBoundMb = 48 + 256;
#else
inline constexpr long kMemoryBoundMb = 48;
#endif

}  // namespace ver2::test
