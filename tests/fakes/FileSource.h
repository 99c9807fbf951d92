// SPDX-License-Identifier: Apache-2.0
#pragma once
// The fake of the Linux file services' file source (platform/linux/FileVersion.h): one regular
// file in memory, whatever the path, in versions.
// Abilities the tests use:
// - versions: the contents; current() is the one the file holds. next() puts the following one
//   in its place (the first after the last) as a rename does: another inode, a modification
//   time a second later. rewrite(content) writes the current one in place.
// - frozenStamp: the stamp never changes (one inode, one modification time), as an in-place
//   rewrite of the same size within one step of the file-time clock leaves it;
// - swap: BeforeEachStat moves to the next version at every stat but the first (a write between
//   two lookups); BetweenStatAndOpen does so after a stat, replaceLeft times (the file replaced
//   under the reader, whose read then finds another inode);
// - now and granularity: the file-time clock and its step (by default long after every write,
//   so every stamp is clean); stats and reads count the calls.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/FileVersion.h"

namespace ver2::test {

class FakeFileSource : public FileSource {
  public:
    enum class Swap { Never, BeforeEachStat, BetweenStatAndOpen };

    explicit FakeFileSource(std::vector<std::string> contents) : versions(std::move(contents)) {}

    int stat(const std::string& path, std::string& nativePath, struct stat& st) override {
        if (swap == Swap::BeforeEachStat && stats > 0) next();
        ++stats;
        nativePath = path;
        fill(st);
        if (swap == Swap::BetweenStatAndOpen && replaceLeft > 0) {
            --replaceLeft;
            next();
        }
        return 0;
    }
    Read read(const std::string&, struct stat& st, std::size_t, std::string& bytes) override {
        ++reads;
        if (st.st_ino != inode()) return Read::Replaced;
        bytes = versions[current_];
        fill(st);
        return Read::Done;
    }
    int64_t nowNs() override { return now; }
    int64_t granularityNs(const FileStamp&) override { return granularity; }

    void next() { current_ = (current_ + 1) % versions.size(); }
    void rewrite(std::string content) { versions[current_] = std::move(content); }
    std::size_t current() const { return current_; }

    std::vector<std::string> versions;
    bool frozenStamp = false;
    Swap swap = Swap::Never;
    int replaceLeft = 0;
    int64_t modifiedNs = 1'700'000'000'000'000'000;  // the first version's modification time
    int64_t now = int64_t{1} << 60;
    int64_t granularity = 1'000'000;
    int stats = 0, reads = 0;

  private:
    ino_t inode() const { return 100 + (frozenStamp ? 0 : current_); }
    void fill(struct stat& st) const {
        const int64_t modified =
            modifiedNs + (frozenStamp ? 0 : static_cast<int64_t>(current_) * 1'000'000'000);
        st = {};
        st.st_mode = S_IFREG | 0644;
        st.st_ino = inode();
        st.st_size = static_cast<off_t>(versions[current_].size());
        st.st_mtim.tv_sec = st.st_ctim.tv_sec = static_cast<time_t>(modified / 1'000'000'000);
        st.st_mtim.tv_nsec = st.st_ctim.tv_nsec = static_cast<long>(modified % 1'000'000'000);
    }

    std::size_t current_ = 0;
};

}  // namespace ver2::test
