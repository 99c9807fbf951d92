// SPDX-License-Identifier: Apache-2.0
#pragma once
// The profile fake. It answers from two tables, exact spelling (no case folding, no trimming):
// - entries: by (file, section, key);
// - values: by key alone, for every file and section (the values file's entries, whatever its
//   path), asked when entries has none.
// A string answer is cut to bufferSize - 1 bytes; a number is read whole and wraps to 32 bits.
// Abilities the tests use:
// - forwardTo: answers every lookup, and the read blocks, from another profile instead (the
//   Linux profile reader over a chosen file source, say), still with the log and hooks below;
// - lookups: the file of every lookup (number or string), in order;
// - onLookup(key): called before every lookup;
// - hook: runs once, at the lookup of hookKey, before it answers or (hookAfter) after, and is
//   cleared then, so a test can write the file at a chosen point of a refresh;
// - failFrom: every lookup from the n-th on raises Failure 75 (0: never), as a profile that
//   breaks down would; the real one raises nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/Profile.h"

namespace ver2::test {

class FakeProfile : public Profile {
  public:
    int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue,
                   const std::string& file) override {
        before(key, file);
        int32_t v = defaultValue;
        if (forwardTo) {
            v = forwardTo->getInt(section, key, defaultValue, file);
        } else if (const std::string* found = find(file, section, key)) {
            v = static_cast<int32_t>(std::stoll(*found));
        }
        after(key);
        return v;
    }
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue, int bufferSize,
                          const std::string& file) override {
        before(key, file);
        std::string v;
        if (forwardTo) {
            v = forwardTo->getString(section, key, defaultValue, bufferSize, file);
        } else if (const std::string* found = find(file, section, key)) {
            v = found->substr(0, static_cast<std::size_t>(bufferSize - 1));
        }
        after(key);
        return v;
    }
    void beginReadBlock() noexcept override {
        if (forwardTo) forwardTo->beginReadBlock();
    }
    void endReadBlock() noexcept override {
        if (forwardTo) forwardTo->endReadBlock();
    }

    std::map<std::tuple<std::string, std::string, std::string>, std::string> entries;
    std::map<std::string, std::string> values;
    Profile* forwardTo = nullptr;

    std::vector<std::string> lookups;
    std::function<void(const std::string& key)> onLookup;
    std::string hookKey;
    bool hookAfter = false;
    std::function<void()> hook;
    int failFrom = 0;

  private:
    const std::string* find(const std::string& file, const std::string& section,
                            const std::string& key) const {
        if (const auto e = entries.find({file, section, key}); e != entries.end())
            return &e->second;
        if (const auto v = values.find(key); v != values.end()) return &v->second;
        return nullptr;
    }
    void before(const std::string& key, const std::string& file) {
        lookups.push_back(file);
        if (onLookup) onLookup(key);
        if (!hookAfter) fire(key);
        if (failFrom > 0 && static_cast<int>(lookups.size()) >= failFrom)
            raise(err::PathFileAccess, "Path/File access error", "Ver2");
    }
    void after(const std::string& key) {
        if (hookAfter) fire(key);
    }
    void fire(const std::string& key) {
        if (hook && key == hookKey) std::exchange(hook, {})();
    }
};

}  // namespace ver2::test
