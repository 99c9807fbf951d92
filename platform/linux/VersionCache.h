// SPDX-License-Identifier: Apache-2.0
#pragma once
// The profile reader's parse cache: one parsed version per file, validated by the file's
// change stamp, with read blocks and racily clean stamps.
//
// Outside a read block every lookup validates: the file is read in its state at the moment of
// the call (one stat when the cached parse is still the file's). Within a read block the first
// lookup of a file validates and pins that version; every later lookup of the block answers
// from it without touching the disk, so one block sees one version of each file. A stamp that
// was racily clean when its content was read is not trusted: the next validation reads the
// content and compares digests, and keeps the parse when the content is the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/linux/FileVersion.h"
#include "platform/linux/PosixFile.h"

namespace ver2 {

template <class Parsed>
class VersionCache {
  public:
    using Ptr = std::shared_ptr<const Parsed>;

    // The version of `file` for one lookup: `current(file)` validates and gives the file as it
    // is now (null when missing); within a block its first answer is kept for the block.
    // Pinned by the path as given, so the rest of the block maps no path and stats nothing.
    template <class Current>
    Ptr lookup(const std::string& file, Current&& current) {
        if (depth_ == 0) return current(file);
        if (auto it = pinned_.find(file); it != pinned_.end()) return it->second;
        Ptr version = current(file);
        pinned_.emplace(file, version);
        return version;
    }

    // The cached parse when `stamp` is still its stamp and was clean when it was read.
    Ptr trusted(const std::string& nativePath, const FileStamp& stamp) const {
        const auto it = entries_.find(nativePath);
        if (it == entries_.end() || it->second.stamp != stamp || it->second.digest) return nullptr;
        return it->second.parsed;
    }

    // Remembers the version just read with its stamp. A racily clean stamp keeps a digest of
    // the content; an entry whose stamp and content are unchanged keeps its parse.
    template <class Parse>
    Ptr store(const std::string& nativePath, const FileStamp& stamp, std::string_view bytes,
              bool racy, Parse&& parse) {
        auto it = entries_.find(nativePath);
        const bool compare = it != entries_.end() && it->second.digest && it->second.stamp == stamp;
        std::optional<uint64_t> digest;
        if (racy || compare) digest = contentDigest(bytes);
        if (compare && *it->second.digest == *digest) {
            if (!racy) it->second.digest.reset();  // past the granularity: now clean
            return it->second.parsed;
        }
        if (it == entries_.end() && entries_.size() >= kMaxFiles) entries_.clear();
        Entry& entry = entries_[nativePath];
        entry = {stamp, racy ? digest : std::nullopt, parse()};
        return entry.parsed;
    }

    // The last complete version read, for a file replaced at every attempt to read it; its
    // stamp stays the old one, so the next lookup validates again.
    Ptr lastComplete(const std::string& nativePath) const {
        const auto it = entries_.find(nativePath);
        return it == entries_.end() ? nullptr : it->second.parsed;
    }

    void forget(const std::string& nativePath) { entries_.erase(nativePath); }

    void beginBlock() noexcept { ++depth_; }
    void endBlock() noexcept {
        if (depth_ > 0 && --depth_ == 0) pinned_.clear();
    }

  private:
    static constexpr std::size_t kMaxFiles = 64;
    struct Entry {
        FileStamp stamp;
        std::optional<uint64_t> digest;  // kept while the stamp is racily clean
        Ptr parsed;
    };
    std::unordered_map<std::string, Entry> entries_;  // by native path
    std::unordered_map<std::string, Ptr> pinned_;     // by panel path, within a block
    int depth_ = 0;
};

}  // namespace ver2
