// SPDX-License-Identifier: Apache-2.0
#pragma once
// Files: attribute flags, the archive-flag reset and reading text files line by line.
//
// Paths are given as the panel builds them (Windows style) and mapped to native paths by the
// implementation; texts are UTF-8, converted from the single-byte code page where they are read.
// The service is owned by whoever composes the panel and outlives it; a TextReader belongs to
// the caller.
#include <cstdint>
#include <memory>
#include <string>

namespace ver2 {

// One text file open for reading, line by line; closed when destroyed.
class TextReader {
  public:
    virtual ~TextReader() = default;
    // Reads the next line without its line end; false at the end of the file. Raises Failure
    // 75 on a read error.
    virtual bool readLine(std::string& line) = 0;
};

namespace attr {
inline constexpr int16_t ReadOnly = 1;
inline constexpr int16_t Hidden = 2;
inline constexpr int16_t System = 4;
inline constexpr int16_t Directory = 16;
inline constexpr int16_t Archive = 32;
}  // namespace attr

class Files {
  public:
    virtual ~Files() = default;
    // Attribute flags; Archive is set when the file was written since the last reset (or never
    // reset). Raises Failure 53 for a missing file, 75 when it cannot be looked at.
    virtual int16_t getAttributes(const std::string& path) = 0;
    // Clears every flag: records the file's change stamp as seen by the last getAttributes, so a
    // write after that is seen by the next getAttributes. Raises Failure 53 when the file is
    // gone, 75 when it cannot be looked at.
    virtual void setAttributesNormal(const std::string& path) = 0;
    // True for a plain file (not hidden, not a directory, not a device); false for a missing
    // one. Raises nothing.
    virtual bool isPlainFile(const std::string& path) = 0;
    // Raises Failure 53 (missing) or 75 (cannot be opened).
    virtual std::unique_ptr<TextReader> openText(const std::string& path) = 0;
};

}  // namespace ver2
