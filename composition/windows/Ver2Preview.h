// SPDX-License-Identifier: Apache-2.0
#pragma once
// The design-time picture of the control on a form designer's form (ambient UserMode False):
// a panel of its own, laid out as the running panel will look with the sample installation
// that lies beside ver2.dll (the folder the installer fills: the pictures in Kastrel\ and
// Parameter\Program.ini) and a design-time values file read once. Its reports go to the log
// only. The control's own panel, the one the form's properties set and the form saves, stays
// as it is behind it and takes the window again in run mode.
#include <memory>
#include <string>

#include "panel/Ver2.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32PictureLoader.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Toolkit.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

#undef MessageBox

namespace ver2 {

class Ver2Preview {
  public:
    // The folder of `module` when it holds a sample installation (its background pictures),
    // else empty.
    static std::wstring sampleBase(const std::wstring& modulePath);
    // The preview laid out from `base` (a folder sampleBase found), for a control inside
    // `parent`'s screen.
    Ver2Preview(HINSTANCE instance, const std::wstring& base, HWND parent);
    ~Ver2Preview();
    Ver2Preview(const Ver2Preview&) = delete;
    Ver2Preview& operator=(const Ver2Preview&) = delete;

    Win32Toolkit& toolkit() { return toolkit_; }

  private:
    // The panel's environment with "Temp" naming the design-time values folder.
    class Environment : public ver2::Environment {
      public:
        Environment(WindowsEnvironment& system, std::string values)
            : system_(system), values_(std::move(values)) {}
        std::optional<std::string> get(const std::string& name) override;

      private:
        WindowsEnvironment& system_;
        std::string values_;
    };

    HWND parent_;
    std::wstring valuesDir_;  // a private folder in the user's temporary folder
    Win32Toolkit toolkit_;
    Win32MessageBox box_;
    Win32Screen screen_;
    Win32PictureLoader pictures_;
    WindowsServices services_;
    std::unique_ptr<Environment> environment_;
    std::unique_ptr<Ver2> panel_;
};

}  // namespace ver2
