// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen the control is on: its monitor's size in pixels and the logical DPI of the
// display, twips per pixel being 1440 / DPI. Without a window, the primary monitor.
#include <functional>

#include "platform/Services.h"
#include "platform/windows/Win32.h"

namespace ver2 {

class Win32Screen : public Screen {
  public:
    explicit Win32Screen(std::function<HWND()> window) : window_(std::move(window)) {}
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;

  private:
    RECT monitor();     // Failure 5 when there is no monitor
    SIZE logicalDpi();  // Failure 5 when the display gives none
    std::function<HWND()> window_;
};

}  // namespace ver2
