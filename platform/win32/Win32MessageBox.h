// SPDX-License-Identifier: Apache-2.0
#pragma once
// The operator's report box on Windows: MessageBoxW with the one line, a single OK button and
// no icon, owned by the host's top window so that the host's form is disabled while it is open.
#include <functional>
#include <string>

#include "platform/Services.h"
#include "platform/windows/Win32.h"

namespace ver2 {

class Win32MessageBox : public MessageBox {
  public:
    // `owner` gives the window the box belongs to at the moment it is shown (the control's
    // window, or none when the control has no window); the box is owned by its top window.
    explicit Win32MessageBox(std::function<HWND()> owner) : owner_(std::move(owner)) {}
    void show(const std::string& text) override;
    // Reports shown so far and whether a box is open now.
    long shown() const { return shown_; }
    bool open() const { return open_; }

  private:
    std::function<HWND()> owner_;
    long shown_ = 0;
    bool open_ = false;
};

}  // namespace ver2
