// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32Elements.h"

#include <algorithm>
#include <cmath>

#include "platform/Failure.h"
#include "platform/win32/Win32PictureLoader.h"
#include "platform/win32/Win32Toolkit.h"
#include "platform/windows/Wide.h"

namespace ver2 {

namespace {

// Paints the surface, picture boxes, labels and images into their child windows. Setters store the
// new state first and then ask for a repaint or show or hide the window, so state set without a
// window is kept for later. The surface, picture boxes and images compose in a PixelBuffer and
// copy it out in one blit, while labels draw with GDI directly. Images depend on the surface: they
// redraw its background themselves, so a new surface picture must repaint them too.
constexpr int32_t kSurfaceColor = 0xC0C0C0;

int CALLBACK anyFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // One callback proves that the face exists, so returning 0 ends the enumeration there.
    return 0;
}

bool installed(const std::wstring& face) {
    // LF_FACESIZE counts the terminating null, so 31 characters is the longest name that fits. An
    // empty name would match every font family and count as installed.
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // copy adds no terminator; the zeroed lf supplies it.
    face.copy(lf.lfFaceName, face.size());
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, anyFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

}  // namespace

// --- surface: the control's window; light grey with the background picture at the top-left.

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
    // Images carry a copy of this background in their own windows and would go on showing the old
    // picture.
    kit_.repaintSeeThrough();
}

void Win32Surface::paintBehind(PixelBuffer& buffer, POINT offset) const {
    buffer.fill(kSurfaceColor);
    // The negative offset shifts the picture so that a child at (40, 25) gets the picture's pixel
    // (40, 25) in its own top-left corner.
    if (const DecodedPicture* image = pixelsOf(picture)) buffer.draw(*image, -offset.x, -offset.y);
}

void Win32Surface::paint(HDC dc, SIZE size) {
    PixelBuffer b;
    b.resize(size.cx, size.cy);
    paintBehind(b, POINT{0, 0});
    b.blit(dc, 0, 0);
}

// --- picture box: field colour, picture and drawn boxes composed into its back buffer.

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
    // Read before the old picture is replaced: swapping one empty picture for another changes
    // nothing on screen and needs no repaint.
    const bool drew = pixelsOf(picture) != nullptr;
    picture = p;
    if (drew || pixelsOf(p)) {
        dirty_ = true;
        repaint();
    }
}

void Win32PictureBox::drawBox(float x1, float y1, float x2, float y2, int32_t color) {
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
        raise(err::InvalidPropertyValue, "Invalid property value", "Ver2");
    // The corners span the box; the far corner is its edge, so a box of length L twips covers
    // L / twips-per-pixel pixels.
    const Win32Scale& s = kit_.scale();
    // Corners may come in any order. At 15 twips per pixel, (300, 150) and (0, 0) give the
    // rectangle 0, 0, 20, 10, which fills 20 by 10 pixels.
    const RECT r{s.toPixelsX(std::min(x1, x2)), s.toPixelsY(std::min(y1, y2)),
                 s.toPixelsX(std::max(x1, x2)), s.toPixelsY(std::max(y1, y2))};
    const RECT own = pixelRect();
    // Each side only grows: a 200 by 100 layer in a picture box now 150 by 120 becomes 200 by 120,
    // so boxes drawn earlier survive a shrink.
    const int w = std::max<int>(layer_.width(), own.right - own.left);
    const int h = std::max<int>(layer_.height(), own.bottom - own.top);
    if (w != layer_.width() || h != layer_.height()) {
        PixelBuffer bigger;
        bigger.resize(w, h);
        bigger.overlay(layer_, 0, 0);
        layer_ = std::move(bigger);
    }
    layer_.fillRect(r, color);
    dirty_ = true;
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
    // A resize does not set dirty_, so the size is compared as well.
    if (dirty_ || back_.width() != size.cx || back_.height() != size.cy) compose(size);
    back_.blit(dc, 0, 0);
}

// --- label: its background colour and the caption in black, top-left, wrapped at words.

Win32Label::Win32Label(const ElementDesign& d, Win32Toolkit& kit, Win32Element* parent)
    : ElementOf(d, kit, parent),
      backColor(d.backColor),
      caption(d.caption),
      face_(widen(d.fontName)),
      bold_(d.fontBold) {
    // Settled before fontChanged, which builds the font from face_.
    if (!installed(face_)) face_ = kFallbackFace;
    fontChanged();
}

Win32Label::~Win32Label() {
    if (font_) DeleteObject(font_);
}

void Win32Label::windowMade() {
    SetWindowTextW(window(), widen(caption).c_str());
    // The window style includes WS_VISIBLE, so a label hidden before it had a window must be
    // hidden here.
    if (!visible) ShowWindow(window(), SW_HIDE);
}

void Win32Label::fontChanged() {
    if (font_) DeleteObject(font_);
    const int pixels = hasFont ? fontPixels() : 12;
    font_ = CreateFontW(-pixels, 0, 0, 0, bold_ ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        ANTIALIASED_QUALITY, DEFAULT_PITCH, face_.c_str());
}

void Win32Label::setCaption(const std::string& c) {
    if (c == caption) return;
    caption = c;
    // The window's text is the caption too, so tools that read windows see what is shown.
    if (window()) SetWindowTextW(window(), widen(caption).c_str());
    repaint();
}

void Win32Label::setVisible(bool v) {
    visible = v;
    if (window()) ShowWindow(window(), v ? SW_SHOWNA : SW_HIDE);
}

void Win32Label::paint(HDC dc, SIZE size) {
    RECT r{0, 0, size.cx, size.cy};
    HBRUSH brush = CreateSolidBrush(colorRefOf(backColor));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // The background is already filled, so an empty caption still wipes the old text.
    if (caption.empty()) return;
    const std::wstring text = widen(caption);
    HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
}

// --- image: the picture at the top-left over whatever lies behind it on the surface.

void Win32Image::windowMade() {
    if (!visible) ShowWindow(window(), SW_HIDE);
}

void Win32Image::setPicture(const Picture& p) {
    if (p == picture) return;
    const bool drew = pixelsOf(picture) != nullptr;
    picture = p;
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
    // Only the surface's colour and picture are redrawn here; another element lying under the
    // image does not show through.
    kit_.surface().paintBehind(b, POINT{r.left, r.top});
    if (const DecodedPicture* image = pixelsOf(picture)) b.draw(*image, 0, 0);
    b.blit(dc, 0, 0);
}

}  // namespace ver2
