// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32PictureBox.h"

#include <algorithm>
#include <cmath>

#include "platform/Failure.h"
#include "platform/win32/Win32PictureLoader.h"
#include "platform/win32/Win32Toolkit.h"

namespace ver2 {

// Keeps two buffers: layer_ collects the boxes drawn, and back_ holds the finished view that paint
// copies out. Changes set dirty_ and request a redraw; the next paint then composes colour,
// picture and layer in that order. A size that differs from back_ also forces this, since resizing
// sets no flag.
DWORD Win32PictureBox::windowStyle() const {
    return WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

void Win32PictureBox::setBackColor(int32_t color) {
    if (color == backColor) return;
    backColor = color;
    dirty_ = true;
    repaint();
}

void Win32PictureBox::setPicture(const Picture& p) {
    if (p == picture) return;
    const bool drew = pixelsOf(picture) != nullptr;
    picture = p;
    if (drew || pixelsOf(p)) {
        dirty_ = true;
        repaint();
    }
}

void Win32PictureBox::drawBox(float x1, float y1, float x2, float y2, int32_t color) {
    // NaN and infinity are refused before the layer is touched.
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
        raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    // The corners span the box; the far corner is its edge, so a box of length L twips covers
    // L / twips-per-pixel pixels.
    const Win32Scale& s = kit_.scale();
    const RECT r{s.toPixelsX(std::min(x1, x2)), s.toPixelsY(std::min(y1, y2)),
                 s.toPixelsX(std::max(x1, x2)), s.toPixelsY(std::max(y1, y2))};
    const RECT own = pixelRect();
    const int w = std::max<int>(layer_.width(), own.right - own.left);
    const int h = std::max<int>(layer_.height(), own.bottom - own.top);
    if (w != layer_.width() || h != layer_.height()) {
        PixelBuffer bigger;
        bigger.resize(w, h);
        bigger.overlay(layer_, 0, 0);
        layer_ = std::move(bigger);
    }
    // Boxes go into the layer and not into back_, which compose refills from scratch, so they
    // outlast a change of colour or picture.
    layer_.fillRect(r, color);
    dirty_ = true;
    // Marks just the box for redraw, without erasing; compose still rebuilds the whole buffer at
    // the next paint.
    if (window()) InvalidateRect(window(), &r, FALSE);  // only the box drawn
}

void Win32PictureBox::compose(SIZE size) {
    back_.resize(size.cx, size.cy);
    back_.fill(backColor);
    if (const DecodedPicture* image = pixelsOf(picture)) back_.draw(*image, 0, 0);
    back_.overlay(layer_, 0, 0);
    dirty_ = false;
}

void Win32PictureBox::paint(HDC dc, SIZE size) {
    if (dirty_ || back_.width() != size.cx || back_.height() != size.cy) compose(size);
    back_.blit(dc, 0, 0);
}

}  // namespace ver2
