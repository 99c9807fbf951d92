// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen the panel is shown on, in twips (1/1440 inch; 15 twips per pixel at 96 dpi).
//
// Owned by whoever composes the panel and outlives it.
namespace ver2 {

class Screen {
  public:
    virtual ~Screen() = default;
    // The screen's size in twips. Raises Failure 5 when no screen is available.
    virtual float widthTwips() = 0;
    virtual float heightTwips() = 0;
    // Twips per pixel across and down. Raises Failure 5 when no screen is available.
    virtual float twipsPerPixelX() = 0;
    virtual float twipsPerPixelY() = 0;
};

}  // namespace ver2
