// SPDX-License-Identifier: Apache-2.0
#include "platform/common/LineReader.h"

#include <algorithm>

namespace ver2 {

// Splits a buffered file at LF, CR or CR LF and returns the lines as UTF-8, skipping those longer
// than kMaxLine. nextLine joins the pieces of a line across refills by fill. The extra buffer byte
// lets a file of the given size, within the clamp, end in a single short read.
LineReader::LineReader(CodePageRef cp, std::size_t size)
    : cp_(std::move(cp)), buf_(std::clamp<std::size_t>(size + 1, 512, kMaxLine)) {}

bool LineReader::readLine(std::string& line) {
    for (;;) {
        bool tooLong = false;
        if (!nextLine(line, tooLong)) return false;
        if (tooLong) continue;
        line = cp_->toUtf8(line);
        return true;
    }
}

// The next line's bytes without its end; false at the end of the file.
bool LineReader::nextLine(std::string& line, bool& tooLong) {
    line.clear();
    bool any = false;
    for (;;) {
        if (pos_ == len_ && !fill()) break;
        if (afterCr_) {  // the LF of a CR LF that a buffer boundary split
            afterCr_ = false;
            // If that LF was the last byte loaded, refill first; any is still false, so a final CR
            // LF adds no empty line.
            if (buf_[pos_] == '\n' && ++pos_ == len_) continue;
        }
        any = true;
        const char* start = buf_.data() + pos_;
        const char* end = std::find_if(start, static_cast<const char*>(buf_.data() + len_),
                                       [](char c) { return c == '\n' || c == '\r'; });
        const auto take = static_cast<std::size_t>(end - start);
        if (line.size() + take > kMaxLine) tooLong = true;
        // An over-long line is still consumed to its end, so the next call starts on a fresh line.
        if (!tooLong) line.append(start, take);
        pos_ += take;
        if (pos_ == len_) continue;
        const char ending = buf_[pos_++];
        if (ending == '\r') {
            if (pos_ < len_)
                pos_ += buf_[pos_] == '\n' ? 1 : 0;
            else
                afterCr_ = true;
        }
        break;
    }
    return any;
}

bool LineReader::fill() {
    if (atEnd_) return false;
    len_ = readSome(buf_.data(), buf_.size());
    pos_ = 0;
    // A short read counts as the end, so readSome must fill the buffer while bytes remain.
    atEnd_ = len_ < buf_.size();
    return len_ > 0;
}

}  // namespace ver2
