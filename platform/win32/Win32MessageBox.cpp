// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32MessageBox.h"

#include "platform/windows/Wide.h"

namespace ver2 {

Win32MessageBox::Win32MessageBox(std::function<HWND()> owner) : owner_(std::move(owner)) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"VER2_REPORT_LOG", path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) logPath_.assign(path, n);
}

// Opened, appended to and closed per report, so that others may append between reports. The
// handle appends (FILE_APPEND_DATA: the system puts each write at the end) and the line goes
// in one write. Wine emulates appending by finding the end and then writing there, which lets
// two processes write over each other's lines, so the writers also take turns: each holds an
// exclusive lock on one byte far beyond any data (reading access allows the lock) while it
// writes. A line is thus never torn, on Windows and under Wine.
void Win32MessageBox::log(const std::string& text) const {
    HANDLE f = CreateFileW(logPath_.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const std::string line = text + "\r\n";
    OVERLAPPED turn{};
    turn.Offset = 0xFFFFFFFE, turn.OffsetHigh = 0x7FFFFFFF;
    const bool locked = LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
    DWORD wrote = 0;
    WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    if (locked) UnlockFileEx(f, 0, 1, 0, &turn);
    CloseHandle(f);
}

void Win32MessageBox::show(const std::string& text) {
    if (!logPath_.empty()) log(text);
    if (!boxes_) return;
    HWND owner = owner_ ? owner_() : nullptr;
    if (owner) owner = GetAncestor(owner, GA_ROOT);
    ++shown_;
    open_ = true;
    // The caption is the panel's name; a box that cannot be shown (no desktop) drops the line.
    const UINT style = owner ? MB_OK : MB_OK | MB_TASKMODAL;
    MessageBoxW(owner, widen(text).c_str(), L"Ver2", style);
    open_ = false;
}

}  // namespace ver2
