// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32Label.h"

#include <string_view>

#include "platform/windows/Wide.h"

namespace ver2 {

namespace {

// Draws a caption straight into the window's DC with a GDI font that the label owns. The
// constructor settles the face, by asking GDI whether the design's is installed, and then makes
// the font, so one is ready before the first paint. Caption and visibility may change while there
// is no window; windowMade applies them once it exists.
int CALLBACK anyFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool installed(const std::wstring& face) {
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW lf{};
    // Zero would mean ANSI_CHARSET and limit the search to faces with that character set.
    lf.lfCharSet = DEFAULT_CHARSET;
    face.copy(lf.lfFaceName, face.size());
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, anyFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

}  // namespace

Win32Label::Win32Label(const ElementDesign& d, Win32Toolkit& kit, Win32Element* parent)
    : ElementOf(d, kit, parent),
      backColor(d.backColor),
      caption(d.caption),
      face_(widen(d.fontName)),
      bold_(d.fontBold),
      oneLine_(d.name != nullptr && std::string_view(d.name) == "InfoText") {
    if (!installed(face_)) face_ = kFallbackFace;
    fontChanged();
}

Win32Label::~Win32Label() {
    if (font_) DeleteObject(font_);
}

void Win32Label::windowMade() {
    // setCaption skips the window text while there is no window, so it is caught up here.
    SetWindowTextW(window(), widen(caption).c_str());
    if (!visible) ShowWindow(window(), SW_HIDE);
}

void Win32Label::fontChanged() {
    if (font_) DeleteObject(font_);
    const int pixels = hasFont ? fontPixels() : 12;
    // A negative height asks for the character height without internal leading: -12 gives
    // characters of 12 pixels.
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
    if (caption.empty()) return;
    const std::wstring text = widen(caption);
    HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // A message row keeps to one line and ends a longer caption with an ellipsis.
    const UINT layout = oneLine_ ? DT_SINGLELINE | DT_END_ELLIPSIS : DT_WORDBREAK;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_TOP | DT_NOPREFIX | layout);
    // The label's font must not stay selected, since fontChanged and the destructor delete it.
    SelectObject(dc, old);
}

}  // namespace ver2
