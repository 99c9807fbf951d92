// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32Image.h"

#include "platform/win32/Win32PictureLoader.h"
#include "platform/win32/Win32Surface.h"
#include "platform/win32/Win32Toolkit.h"

namespace ver2 {

// Imitates transparency by redrawing the surface's background at the image's own offset and
// blending the picture over it, all in one buffer that is copied out at the end.
void Win32Image::windowMade() {
    if (!visible) ShowWindow(window(), SW_HIDE);
}

void Win32Image::setPicture(const Picture& p) {
    if (p == picture) return;
    const bool drew = pixelsOf(picture) != nullptr;
    picture = p;
    // Going from one empty picture to another changes no pixel, so nothing is redrawn.
    if (drew || pixelsOf(p)) repaint();
}

void Win32Image::setVisible(bool v) {
    visible = v;
    if (window()) ShowWindow(window(), v ? SW_SHOWNA : SW_HIDE);
}

void Win32Image::paint(HDC dc, SIZE size) {
    PixelBuffer b;
    b.resize(size.cx, size.cy);
    const RECT r = pixelRect();
    kit_.surface().paintBehind(b, POINT{r.left, r.top});
    if (const DecodedPicture* image = pixelsOf(picture)) b.draw(*image, 0, 0);
    b.blit(dc, 0, 0);
}

}  // namespace ver2
