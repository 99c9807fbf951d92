// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32MessageBox.h"

#include "platform/windows/Wide.h"

namespace ver2 {

void Win32MessageBox::show(const std::string& text) {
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
