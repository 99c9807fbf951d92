// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every Win32 element adds to its state: a child window that shows it, made when the
// control gets its window and gone with it. Without a window the element only keeps its state
// (a control created by a script has none). Geometry in pixels follows the twips by the
// toolkit's twips per pixel, edges rounded to the nearest pixel.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ElementState.h"
#include "platform/common/PictureDecoder.h"
#include "platform/windows/Win32.h"

namespace ver2 {

class Win32Toolkit;

// Twips per pixel of the screen the elements are shown on.
struct Win32Scale {
    float x = 15, y = 15;
    int toPixelsX(float twips) const;
    int toPixelsY(float twips) const;
};

// A 32-bit top-down pixel buffer (0x00RRGGBB as GDI reads it) that a window copies to the
// screen: the back buffer of an element.
class PixelBuffer {
  public:
    void resize(int width, int height);
    void fill(int32_t bgr);
    // Draws a picture at (x, y), blending its alpha; pixels outside are dropped.
    void draw(const DecodedPicture& picture, int x, int y);
    // Fills a rectangle (right and bottom exclusive) in an 0x00BBGGRR colour.
    void fillRect(RECT r, int32_t bgr);
    // Copies `other` over this one at (x, y) where `other`'s pixels are not transparent.
    void overlay(const PixelBuffer& other, int x, int y);
    void blit(HDC dc, int x, int y) const;
    int width() const { return w_; }
    int height() const { return h_; }
    std::vector<uint32_t>& pixels() { return px_; }  // 0xAARRGGBB

  private:
    int w_ = 0, h_ = 0;
    std::vector<uint32_t> px_;
};

class Win32Element {
  public:
    virtual ~Win32Element();
    Win32Element(const Win32Element&) = delete;
    Win32Element& operator=(const Win32Element&) = delete;

    // Creates the element's window inside `parent` where its state says; removes it.
    void createWindow(HWND parent);
    void forgetWindow() { window_ = nullptr; }
    HWND window() const { return window_; }
    RECT pixelRect() const;  // in the parent's pixels
    Win32Element* parentElement() const { return parent_; }
    // Draws the element into `dc` at its own origin, `size` pixels large.
    virtual void paint(HDC dc, SIZE size) = 0;
    // Where a child element draws itself over its parent (images are not opaque).
    virtual bool opaque() const { return true; }
    Win32Toolkit& toolkit() const { return kit_; }

  protected:
    Win32Element(const ElementState& state, Win32Toolkit& kit, Win32Element* parent);
    virtual DWORD windowStyle() const { return WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS; }
    virtual const wchar_t* windowClass() const;
    virtual void windowMade() {}
    virtual void fontChanged() {}
    void repaint();  // the window is drawn again (nothing without a window)
    int fontPixels() const;

    // Hooks of the by-name members: a new geometry moves the window, a new size repaints.
    void beforeAccess(std::string_view) {}
    void beforeStore() {}
    void afterStore(ElementState::Member member, bool changed);

    Win32Toolkit& kit_;
    const ElementState& state_;

  private:
    Win32Element* parent_;
    HWND window_ = nullptr;
};

// 0x00BBGGRR to the GDI colour of the same value.
inline COLORREF colorRefOf(int32_t bgr) {
    return static_cast<COLORREF>(bgr) & 0xFFFFFFu;
}

}  // namespace ver2
