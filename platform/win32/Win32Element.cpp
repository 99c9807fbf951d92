// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32Element.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/Win32Toolkit.h"

namespace ver2 {

namespace {

// Holds the drawing and placement basics for elements with a window of their own. PixelBuffer
// composes pictures and rectangles in memory as 0xAARRGGBB pixels, where zero means nothing drawn,
// and blit copies the result to a device context. Win32Element derives its pixel rectangle from
// the twips in its state, creates its window there, and moves or repaints it when afterStore
// reports a changed member. The window is destroyed with the element.
uint32_t rgbOf(int32_t bgr) {
    const auto c = static_cast<uint32_t>(bgr);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

uint32_t blend(uint32_t dst, uint32_t src) {
    // Source-over blending with the result made opaque; adding 127 rounds the division. A source
    // channel of 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150. A fully
    // transparent source keeps the target as it is, even an undrawn zero, which overlay relies on.
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    auto mix = [a](uint32_t d, uint32_t s) { return (s * a + d * (255 - a) + 127) / 255; };
    const uint32_t r = mix((dst >> 16) & 0xFF, (src >> 16) & 0xFF);
    const uint32_t g = mix((dst >> 8) & 0xFF, (src >> 8) & 0xFF);
    const uint32_t b = mix(dst & 0xFF, src & 0xFF);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

int Win32Scale::toPixelsX(float twips) const {
    return static_cast<int>(std::lround(twips / x));
}
int Win32Scale::toPixelsY(float twips) const {
    return static_cast<int>(std::lround(twips / y));
}

void PixelBuffer::resize(int width, int height) {
    w_ = std::max(0, width);
    h_ = std::max(0, height);
    // Clears every pixel to zero, so earlier drawing is lost even when the size stays the same.
    px_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), 0);
}

void PixelBuffer::fill(int32_t bgr) {
    std::fill(px_.begin(), px_.end(), rgbOf(bgr));
}

void PixelBuffer::draw(const DecodedPicture& picture, int x, int y) {
    for (int row = 0; row < picture.height; ++row) {
        const int ty = y + row;
        // Rows and columns outside the buffer are skipped, so a picture may hang over any edge.
        if (ty < 0 || ty >= h_) continue;
        for (int col = 0; col < picture.width; ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= w_) continue;
            uint32_t& d = px_[static_cast<std::size_t>(ty) * w_ + tx];
            d = blend(d, picture.pixels[static_cast<std::size_t>(row) * picture.width + col]);
        }
    }
}

void PixelBuffer::fillRect(RECT r, int32_t bgr) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    // Right and bottom are exclusive, so the buffer's own width and height are valid limits.
    r.right = std::min<LONG>(r.right, w_);
    r.bottom = std::min<LONG>(r.bottom, h_);
    const uint32_t c = rgbOf(bgr);
    for (LONG y = r.top; y < r.bottom; ++y)
        std::fill_n(px_.begin() + y * w_ + r.left, std::max<LONG>(0, r.right - r.left), c);
}

void PixelBuffer::overlay(const PixelBuffer& other, int x, int y) {
    for (int row = 0; row < other.h_; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= h_) continue;
        for (int col = 0; col < other.w_; ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= w_) continue;
            const uint32_t s = other.px_[static_cast<std::size_t>(row) * other.w_ + col];
            // Any pixel with some alpha replaces the one below without blending; only untouched
            // pixels let it show through.
            if (s >> 24) px_[static_cast<std::size_t>(ty) * w_ + tx] = s;
        }
    }
}

void PixelBuffer::blit(HDC dc, int x, int y) const {
    if (w_ == 0 || h_ == 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w_;
    // A negative height tells GDI that the first row in memory is the top one.
    info.bmiHeader.biHeight = -h_;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w_), static_cast<DWORD>(h_), 0, 0, 0,
                      static_cast<UINT>(h_), px_.data(), &info, DIB_RGB_COLORS);
}

Win32Element::Win32Element(const ElementState& state, Win32Toolkit& kit, Win32Element* parent)
    : kit_(kit), state_(state), parent_(parent) {}

Win32Element::~Win32Element() {
    if (window_) DestroyWindow(window_);
}

RECT Win32Element::pixelRect() const {
    const Win32Scale& s = kit_.scale();
    const int left = s.toPixelsX(state_.left), top = s.toPixelsY(state_.top);
    // The far edges are rounded from the sum, not from the size, so neighbours that touch in twips
    // also touch in pixels. At 15 twips per pixel, left 100 and width 100 give edges 7 and 13, a
    // width of 6, although 100 twips alone round to 7.
    return RECT{left, top, s.toPixelsX(state_.left + state_.width),
                s.toPixelsY(state_.top + state_.height)};
}

const wchar_t* Win32Element::windowClass() const {
    return Win32Toolkit::kElementClass;
}

void Win32Element::createWindow(HWND parent) {
    const RECT r = pixelRect();
    // Passing this as the creation parameter lets the window procedure find the element from the
    // creation messages.
    window_ = CreateWindowExW(0, windowClass(), L"", windowStyle(), r.left, r.top, r.right - r.left,
                              r.bottom - r.top, parent, nullptr, kit_.instance(), this);
    if (window_) windowMade();
}

void Win32Element::repaint() {
    // FALSE leaves the background unerased before painting, which avoids flicker.
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// At 15 twips per pixel, 12 points are 240 twips and so 16 pixels; tiny sizes still give 1.
int Win32Element::fontPixels() const {
    // A point is 20 twips; the font follows the same scale as the geometry.
    return std::max(1, static_cast<int>(std::lround(state_.fontSize * 20.0f / kit_.scale().y)));
}

void Win32Element::afterStore(ElementState::Member member, bool changed) {
    if (!changed) return;
    // Handled before the window check, so fontChanged also runs while there is no window. A font
    // change leaves the rectangle alone.
    if (member == ElementState::Member::Font) {
        fontChanged();
        repaint();
        return;
    }
    // Without a window there is nothing to move; createWindow reads the stored geometry when it
    // runs.
    if (!window_) return;
    const RECT r = pixelRect();
    SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    repaint();
}

}  // namespace ver2
