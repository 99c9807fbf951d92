// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32Surface.h"

#include "platform/win32/Win32PictureLoader.h"
#include "platform/win32/Win32Toolkit.h"

namespace ver2 {

namespace {

// Paints the panel's background, a flat grey with the picture over it, and reports size changes to
// the toolkit. paint() is paintBehind at offset zero, built in a buffer and copied out once.
constexpr int32_t kSurfaceColor = 0xC0C0C0;

}  // namespace

DWORD Win32Surface::windowStyle() const {
    return WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP;
}

void Win32Surface::setWidth(float twips) {
    writeMember("Width", twips);
    kit_.surfaceResized();
}

void Win32Surface::setHeight(float twips) {
    writeMember("Height", twips);
    kit_.surfaceResized();
}

void Win32Surface::setPicture(const Picture& p) {
    if (p == picture) return;
    picture = p;
    repaint();
    kit_.repaintSeeThrough();
}

void Win32Surface::paintBehind(PixelBuffer& buffer, POINT offset) const {
    buffer.fill(kSurfaceColor);
    // A child at (40, 20) gets the picture drawn at (-40, -20), so its corner shows picture pixel
    // (40, 20).
    if (const DecodedPicture* image = pixelsOf(picture)) buffer.draw(*image, -offset.x, -offset.y);
}

void Win32Surface::paint(HDC dc, SIZE size) {
    PixelBuffer b;
    b.resize(size.cx, size.cy);
    paintBehind(b, POINT{0, 0});
    b.blit(dc, 0, 0);
}

}  // namespace ver2
