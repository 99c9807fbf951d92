// SPDX-License-Identifier: Apache-2.0
#pragma once
// The line rules of a text file, shared by the system services of every platform: a line ends
// at LF, CR LF or CR alone, and a line longer than the cap is skipped whole (its start is as
// unreadable as its end). Each line is converted from the code page to UTF-8. A backend only
// says how to read the next bytes of its open file.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/common/CodePage.h"

namespace ver2 {

class LineReader : public TextReader {
  public:
    static constexpr std::size_t kMaxLine = 64 * 1024;

    // `size` is the file's size when opened: the buffer fits it (at least a small block, at
    // most one line).
    LineReader(CodePageRef cp, std::size_t size);
    bool readLine(std::string& line) override;

  protected:
    // Up to `n` bytes into `buf`; 0 at the end of the file. Throws on a read error. A regular
    // file gives less than asked only at its end, so a short read ends the file.
    virtual std::size_t readSome(char* buf, std::size_t n) = 0;

  private:
    bool nextLine(std::string& line, bool& tooLong);
    bool fill();

    CodePageRef cp_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool atEnd_ = false;
    bool afterCr_ = false;
};

}  // namespace ver2
