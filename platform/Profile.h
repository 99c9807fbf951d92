// SPDX-License-Identifier: Apache-2.0
#pragma once
// The profile (INI file) calls, with the rules of the Windows profile functions:
// - lines end at LF, CR or CR LF; blanks (space, tab, CR, VT, FF, Ctrl-Z) are trimmed; a NUL
//   ends a line's content;
// - "[name]" opens a section (name up to the last "]"); "[name" without "]" does not;
// - "key=value" is an entry (split at the first "="); ";" starts a comment line;
// - names match without regard to ASCII case; the first section and the first key win;
// - one pair of matching quotes around the value is removed; an empty value is not found;
// - a UTF-8 byte-order mark makes the file UTF-8, FF FE or FE FF UTF-16 (little or big
//   endian, read as UTF-8 after decoding); otherwise it is in the configured code page; a
//   broken UTF-8 sequence reads as U+FFFD, and the buffer of a Unicode file counts UTF-16 units
//   and never ends inside a character.
//
// Paths are Windows style, mapped to native paths by the implementation; names and values are
// UTF-8 here. A missing, unreadable or non-regular file (or one above the implementation's size
// cap) has no entries: every lookup in it is "not found". No call raises. The profile is owned
// by whoever composes the panel and outlives it.
#include <cstdint>
#include <string>

namespace ver2 {

class Profile {
  public:
    virtual ~Profile() = default;
    // The value as a whole number (wrapping modulo 2^32), or defaultValue when not found: its
    // first 29 characters read as the system's conversion at base 0 reads them (characters up
    // to the blank skipped, a sign, "0x", "0o" or "0b" in lower case, digits).
    virtual int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue,
                           const std::string& file) = 0;
    // The value cut to bufferSize - 1 bytes of the file's code page; empty when not found.
    virtual std::string getString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue, int bufferSize,
                                  const std::string& file) = 0;

    // A read block: from beginReadBlock to the matching endReadBlock, each file is validated
    // once, at its first lookup, and every later lookup of the block answers from that version
    // of the file, so what one block reads comes from one write. Outside a block every lookup
    // reads the file in its state at the moment of the call. Blocks nest (the outermost one
    // counts); neither call fails. A profile without a cache has nothing to do here.
    virtual void beginReadBlock() noexcept {}
    virtual void endReadBlock() noexcept {}
};

// Holds a read block open on a profile for its own lifetime, so every way out of the block
// (also an early return) ends it.
class ProfileReadBlock {
  public:
    explicit ProfileReadBlock(Profile& profile) noexcept : profile_(profile) {
        profile_.beginReadBlock();
    }
    ~ProfileReadBlock() { profile_.endReadBlock(); }
    ProfileReadBlock(const ProfileReadBlock&) = delete;
    ProfileReadBlock& operator=(const ProfileReadBlock&) = delete;

  private:
    Profile& profile_;
};

}  // namespace ver2
