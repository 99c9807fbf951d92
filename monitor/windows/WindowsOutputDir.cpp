// SPDX-License-Identifier: Apache-2.0
// The values file and ver2.prom on Windows. Each is replaced whole: a new file in the same
// directory, flushed, then moved over the old one with MoveFileExW (MOVEFILE_REPLACE_EXISTING,
// MOVEFILE_WRITE_THROUGH), so a reader opens the old file or the new one, never a part. The
// output directory is held by a lock file opened without sharing: a second service on the same
// directory cannot open it, and the directory cannot be removed while the service runs.
#include <io.h>

#include <random>
#include <vector>

#include "monitor/Metrics.h"
#include "monitor/ValuesWriter.h"
#include "monitor/windows/WindowsText.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"

// After windows.h, which it needs.
#include <sddl.h>

namespace ver2::monitor {
namespace {

constexpr const wchar_t* kLockName = L".ver2-monitor.lock";

FILETIME fileTime(std::time_t t) {
    const ULONGLONG ticks = (static_cast<ULONGLONG>(t) + 11644473600ULL) * 10000000ULL;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Writes `bytes` into a new hidden file beside `name` in `dir` and moves it over `name`. A
// reader that holds the old file open without allowing its replacement (the panel reads in a
// few milliseconds) is waited for up to half a second.
// `full`, when given, tells whether it failed because the disk is full.
std::string replaceIn(const std::wstring& dir, const std::string& shownDir, const std::string& name,
                      const std::string& bytes, bool flush, std::optional<std::time_t> mtime,
                      bool* full = nullptr) {
    if (full) *full = false;
    const auto noRoom = [full] {
        const DWORD code = GetLastError();
        if (full && (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)) *full = true;
    };
    static std::mt19937_64 random{std::random_device{}()};
    const std::wstring target = dir + L"\\" + widen(name);
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = dir + L"\\." + widen(name) + L"." + std::to_wstring(random() % 1000000000);
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) return systemError("cannot create a file in " + shownDir);
    std::string error;
    DWORD done = 0;
    if (!bytes.empty() &&
        (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
         done != bytes.size())) {
        noRoom();
        error = systemError("write failed");
    }
    if (error.empty() && flush && !FlushFileBuffers(h)) {
        noRoom();
        error = systemError("flush failed");
    }
    if (error.empty() && mtime) {
        const FILETIME t = fileTime(*mtime);
        if (!SetFileTime(h, nullptr, &t, &t)) error = systemError("cannot set its time");
    }
    CloseHandle(h);
    // The new file is visible once it has its name: it is hidden only while it is temporary.
    if (error.empty()) SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (int attempt = 0; error.empty(); ++attempt) {
        if (MoveFileExW(temp.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0)))
            return "";
        const DWORD code = GetLastError();
        if (attempt >= 25 || (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED)) {
            error = systemError("cannot replace " + shownDir + "\\" + name, code);
            break;
        }
        Sleep(20);
    }
    DeleteFileW(temp.c_str());
    return error;
}

void removeLeftoversIn(const std::wstring& dir, const std::string& name) {
    WIN32_FIND_DATAW found;
    const std::wstring pattern = dir + L"\\." + widen(name) + L".*";
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> names;
    do names.push_back(dir + L"\\" + found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    for (const std::wstring& f : names) DeleteFileW(f.c_str());
}

// A directory made by the service: SYSTEM, the administrators and the service's own account
// may change it, every other user only read it (the panel's host runs as an operator).
std::string makeDirectory(const std::wstring& dir) {
    std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        alignas(TOKEN_USER) unsigned char buf[256];
        DWORD size = 0;
        wchar_t* sid = nullptr;
        if (GetTokenInformation(token, TokenUser, buf, sizeof buf, &size) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &sid)) {
            sddl += L"(A;OICI;FA;;;" + std::wstring(sid) + L")";
            LocalFree(sid);
        }
        CloseHandle(token);
    }
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                         &sa.lpSecurityDescriptor, nullptr);
    const BOOL made = CreateDirectoryW(dir.c_str(), sa.lpSecurityDescriptor ? &sa : nullptr);
    const DWORD code = GetLastError();
    if (sa.lpSecurityDescriptor) LocalFree(sa.lpSecurityDescriptor);
    if (made || code == ERROR_ALREADY_EXISTS) return "";
    const std::string shown = narrow(dir);
    if (code == ERROR_PATH_NOT_FOUND)
        return "cannot create " + shown + ": its parent directory does not exist";
    return systemError("cannot create " + shown, code);
}

std::wstring wideDir(const std::filesystem::path& dir) {
    std::wstring w = dir.wstring();
    while (w.size() > 3 && (w.back() == L'\\' || w.back() == L'/')) w.pop_back();
    return w;
}

}  // namespace

OutputDir::~OutputDir() {
    if (fd_ >= 0) _close(fd_);  // closes the lock file, which removes it
}

std::string OutputDir::open(const std::filesystem::path& dirIn, bool shared) {
    const std::wstring dir = wideDir(dirIn);
    const std::string shown = narrow(dir);
    path_ = dir;
    shared_ = shared;
    if (std::string error = makeDirectory(dir); !error.empty()) return error;
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return systemError("cannot open " + shown);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return shown + " is a link (a reparse point); give the directory itself";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return shown + " is not a directory";
    const std::wstring lock = dir + L"\\" + kLockName;
    HANDLE h = CreateFileW(lock.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION)
            return "another ver2-monitor is already writing into " + shown;
        return systemError("cannot lock " + shown);
    }
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
    if (fd_ < 0) CloseHandle(h);
    return fd_ < 0 ? "cannot lock " + shown : "";
}

bool OutputDir::removed() const {
    // Windows refuses to remove a directory that holds an open file; another system sharing
    // it (or Wine's host) may not, and then the lock file is gone with it.
    const std::wstring lock = wideDir(path_) + L"\\" + kLockName;
    return fd_ < 0 || GetFileAttributesW(lock.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::string OutputDir::reopen() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    const std::string error = open(path_, shared_);
    if (!error.empty() && fd_ >= 0) _close(fd_), fd_ = -1;
    return error;
}

std::string OutputDir::write(const std::string& name, const std::string& bytes) const {
    const std::string error =
        replaceIn(wideDir(path_), narrow(wideDir(path_)), name, bytes, true, std::nullopt, &full_);
    if (error.empty()) keepReserve(name);
    return error;
}

// The reserve: kReserveSize bytes of real data beside the file (hidden, under a leftover's
// name, so a start removes it with the others), so that a full disk still leaves room to
// write the pass's content over it.
static std::wstring reservePath(const std::filesystem::path& dir, const std::string& name) {
    return wideDir(dir) + L"\\." + widen(name) + L".reserve";
}

void OutputDir::keepReserve(const std::string& name) const {
    const std::wstring reserve = reservePath(path_, name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(reserve.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) >= kReserveSize)
        return;
    const std::wstring temp = reserve + L".new";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string blocks(kReserveSize, '\n');
    DWORD done = 0;
    const bool ok =
        WriteFile(h, blocks.data(), static_cast<DWORD>(blocks.size()), &done, nullptr) &&
        done == blocks.size() && FlushFileBuffers(h);
    CloseHandle(h);
    if (ok && MoveFileExW(temp.c_str(), reserve.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    DeleteFileW(temp.c_str());
}

std::string OutputDir::writeReserve(const std::string& name, const std::string& bytes) const {
    if (bytes.size() > kReserveSize) return name + ": the file is larger than its reserve";
    const std::wstring reserve = reservePath(path_, name);
    const std::string shown = narrow(wideDir(path_));
    HANDLE h = CreateFileW(reserve.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return systemError("no reserve for " + name + " in " + shown);
    std::string error;
    DWORD done = 0;
    if (!bytes.empty() &&
        (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
         done != bytes.size()))
        error = systemError("write into the reserve failed");
    if (error.empty() && !SetEndOfFile(h)) error = systemError("truncating the reserve failed");
    if (error.empty() && !FlushFileBuffers(h)) error = systemError("flush failed");
    CloseHandle(h);
    if (!error.empty()) return error;
    SetFileAttributesW(reserve.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::wstring target = wideDir(path_) + L"\\" + widen(name);
    if (!MoveFileExW(reserve.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return systemError("cannot replace " + shown + "\\" + name);
    return "";
}

void OutputDir::removeLeftovers(const std::string& name) const {
    removeLeftoversIn(wideDir(path_), name);
}

bool OutputDir::setModified(const std::string& name, std::time_t when) const {
    const std::wstring file = wideDir(path_) + L"\\" + widen(name);
    HANDLE h = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const FILETIME t = fileTime(when);
    const bool ok = SetFileTime(h, nullptr, &t, &t);
    CloseHandle(h);
    return ok;
}

std::optional<OutputDir::Stamp> OutputDir::stamp(const std::string& name) const {
    const std::wstring file = wideDir(path_) + L"\\" + widen(name);
    HANDLE h = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    const bool ok = GetFileInformationByHandle(h, &info) &&
                    GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(h);
    if (!ok || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return std::nullopt;
    // The file index tells one file from another, the size and the time of the last write an
    // edit. Not the change time: the panel clears the file's archive attribute when it reads
    // it, which changes that time without changing the file.
    const auto ticks = [](LONGLONG t) {
        return std::make_pair(long(t / 10000000), long(t % 10000000));
    };
    const auto [mSec, mFrac] = ticks(basic.LastWriteTime.QuadPart);
    Stamp s;
    s.dev = static_cast<dev_t>(info.dwVolumeSerialNumber);
    s.ino = static_cast<ino_t>(info.nFileIndexLow);
    // The whole 64-bit file index, in the fields Linux gives the change time.
    s.ctimeSec = static_cast<long>(info.nFileIndexHigh);
    s.ctimeNsec = static_cast<long>(info.nFileIndexLow);
    s.size =
        static_cast<off_t>((static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    s.mtimeSec = mSec, s.mtimeNsec = mFrac;
    return s;
}

TextfileWriter::TextfileWriter(std::filesystem::path dir, std::ostream& err)
    : dir_(std::move(dir)), err_(err) {
    removeLeftoversIn(wideDir(dir_), kMetricsFileName);
}

std::string TextfileWriter::replace(const std::string& text,
                                    std::optional<std::time_t> mtime) const {
    // No flush: the file is renewed within one pass anyway.
    const std::string error =
        replaceIn(wideDir(dir_), narrow(wideDir(dir_)), kMetricsFileName, text, false, mtime);
    return error.empty() ? "" : "cannot write " + narrow(file().wstring()) + ": " + error;
}

}  // namespace ver2::monitor
