#include <algorithm>
#include <vector>

#include "platform/Failure.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {

namespace {

constexpr std::size_t kMaxLine = 64 * 1024;  // a longer line is unreadable and skipped whole

[[noreturn]] void raiseMissing() {
    raise(err::FileNotFound, "File not found", "Ver2");
}
[[noreturn]] void raiseAccess() {
    raise(err::PathFileAccess, "Path/File access error", "Ver2");
}
[[noreturn]] void raiseLastError() {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME)
        raiseMissing();
    raiseAccess();
}

// Lines of a text file in the code page, each converted to UTF-8 without its line end; the
// same line rules as on Linux (LF, CR LF or CR alone; an over-long line is skipped whole).
class HandleLineReader : public TextReader {
  public:
    HandleLineReader(HANDLE h, CodePageRef cp, uint64_t size)
        : h_(h), cp_(std::move(cp)), buf_(std::clamp<uint64_t>(size + 1, 512, kMaxLine)) {}
    ~HandleLineReader() override { CloseHandle(h_); }
    HandleLineReader(const HandleLineReader&) = delete;
    HandleLineReader& operator=(const HandleLineReader&) = delete;

    bool readLine(std::string& line) override {
        for (;;) {
            bool tooLong = false;
            if (!nextLine(line, tooLong)) return false;
            if (tooLong) continue;
            line = cp_->toUtf8(line);
            return true;
        }
    }

  private:
    bool nextLine(std::string& line, bool& tooLong) {
        line.clear();
        bool any = false;
        for (;;) {
            if (pos_ == len_ && !fill()) break;
            if (afterCr_) {
                afterCr_ = false;
                if (buf_[pos_] == '\n' && ++pos_ == len_) continue;
            }
            any = true;
            const char* start = buf_.data() + pos_;
            const char* end = std::find_if(start, static_cast<const char*>(buf_.data() + len_),
                                           [](char c) { return c == '\n' || c == '\r'; });
            const auto take = static_cast<std::size_t>(end - start);
            if (line.size() + take > kMaxLine) tooLong = true;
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

    bool fill() {
        if (atEnd_) return false;
        DWORD got = 0;
        if (!ReadFile(h_, buf_.data(), static_cast<DWORD>(buf_.size()), &got, nullptr))
            raiseAccess();
        pos_ = 0;
        len_ = got;
        atEnd_ = got == 0;
        return got > 0;
    }

    HANDLE h_;
    CodePageRef cp_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool atEnd_ = false;
    bool afterCr_ = false;
};

constexpr DWORD kPanelFlags = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                              FILE_ATTRIBUTE_ARCHIVE;
static_assert(FILE_ATTRIBUTE_READONLY == attr::ReadOnly && FILE_ATTRIBUTE_HIDDEN == attr::Hidden &&
              FILE_ATTRIBUTE_SYSTEM == attr::System &&
              FILE_ATTRIBUTE_DIRECTORY == attr::Directory &&
              FILE_ATTRIBUTE_ARCHIVE == attr::Archive);

}  // namespace

// The file's own attributes: the system sets the archive bit at every write.
int16_t WindowsFiles::getAttributes(const std::string& path) {
    const DWORD a = GetFileAttributesW(widen(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) raiseLastError();
    return static_cast<int16_t>(a & kPanelFlags);
}

// Clears every attribute on the file itself; a file that is gone fails here.
void WindowsFiles::setAttributesNormal(const std::string& path) {
    if (!SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_NORMAL)) raiseLastError();
}

bool WindowsFiles::isPlainFile(const std::string& path) {
    const DWORD a = GetFileAttributesW(widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES &&
           !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DEVICE));
}

// Opened with every sharing mode, so a writer that holds the file open is not disturbed; a
// file that another process holds exclusively fails at once with the access error.
std::unique_ptr<TextReader> WindowsFiles::openText(const std::string& path) {
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) raiseLastError();
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        raiseAccess();
    }
    return std::make_unique<HandleLineReader>(h, cp_, static_cast<uint64_t>(size.QuadPart));
}

}  // namespace ver2
