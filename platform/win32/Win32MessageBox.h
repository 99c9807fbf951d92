// SPDX-License-Identifier: Apache-2.0
#pragma once
// The operator's report box on Windows: MessageBoxW with the one line, a single OK button and
// no icon, owned by the host's top window so that the host's form is disabled while it is open.
// Where the environment variable VER2_REPORT_LOG names a file, each report is also appended to
// it as one UTF-8 line (CR LF), before the box is shown: a record for the service engineer of
// what the operator was shown, also when no one is at the screen.
#include <functional>
#include <string>

#include "platform/Services.h"
#include "platform/windows/Win32.h"

namespace ver2 {

class Win32MessageBox : public MessageBox {
  public:
    // `owner` gives the window the box belongs to at the moment it is shown (the control's
    // window, or none when the control has no window); the box is owned by its top window.
    explicit Win32MessageBox(std::function<HWND()> owner);
    void show(const std::string& text) override;
    // Whether a report opens a box; without, it only goes to the log (a form designer, where a
    // modal box would block the editing, or a form that was closed).
    void setBoxes(bool on) { boxes_ = on; }
    // Reports shown so far and whether a box is open now.
    long shown() const { return shown_; }
    bool open() const { return open_; }

  private:
    void log(const std::string& text) const;
    std::function<HWND()> owner_;
    std::wstring logPath_;
    long shown_ = 0;
    bool open_ = false;
    bool boxes_ = true;
};

}  // namespace ver2
