// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Win32Toolkit.h"

#include <windowsx.h>

#include <utility>

#include "platform/win32/Win32Image.h"
#include "platform/win32/Win32Label.h"
#include "platform/win32/Win32PictureBox.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32Surface.h"

namespace ver2 {

namespace {

// The element class is registered once per process, for as long as the library is loaded.
void registerElementClass(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    // A second toolkit in the same process finds the class under this instance and stops here. The
    // lookup writes into the structure, so the fields needed for registering are set after it.
    if (GetClassInfoExW(instance, Win32Toolkit::kElementClass, &c)) return;
    c.cbSize = sizeof c;
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = proc;
    c.hInstance = instance;
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.lpszClassName = Win32Toolkit::kElementClass;
    RegisterClassExW(&c);
}

// There are 1440 twips to the inch, so 96 DPI gives 15 twips per pixel and 120 DPI gives 12. With
// no screen DC, or a DPI that is not positive, 96 is assumed, which keeps the divisor above zero.
float twipsPerPixel(int axis) {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, axis) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return 1440.0f / static_cast<float>(dpi > 0 ? dpi : 96);
}

}  // namespace

Win32Toolkit::Win32Toolkit(HINSTANCE instance) : instance_(instance) {
    scale_.x = twipsPerPixel(LOGPIXELSX);
    scale_.y = twipsPerPixel(LOGPIXELSY);
    registerElementClass(instance_, windowProc);
}

// The windows go while the elements are still alive: each element window holds a raw pointer to
// its element, and the messages sent during destruction still use it.
Win32Toolkit::~Win32Toolkit() {
    destroyWindow();
}

// owned_ holds the element's lifetime, elements_ the order for creating windows and drawing. The
// object sits on the heap, so the returned reference stays valid as both containers grow.
template <class E, class... Args>
E& Win32Toolkit::make(Args&&... args) {
    auto e = std::make_unique<E>(std::forward<Args>(args)...);
    E& ref = *e;
    elements_.push_back(&ref);
    owned_.push_back(std::move(e));
    return ref;
}

Surface& Win32Toolkit::createSurface(const ElementDesign& d) {
    surface_ = &make<Win32Surface>(d, *this);
    return *surface_;
}

PictureBox& Win32Toolkit::createPictureBox(const ElementDesign& d) {
    return make<Win32PictureBox>(d, *this);
}

Label& Win32Toolkit::createLabel(const ElementDesign& d) {
    // A label names its parent picture box by name and index (the charge text in DiagPic(7)).
    Win32Element* parent = nullptr;
    // Only boxes already made are found, so a parent must be created before its label. The search
    // does not stop at a match: of several boxes with the same name and index the last one wins.
    // With no match the label goes directly on the surface.
    if (d.parent) {
        int seen = 0;
        for (Win32Element* e : elements_)
            if (auto* box = dynamic_cast<Win32PictureBox*>(e))
                if (box->name == d.parent && box->index == d.parentIndex) parent = e, ++seen;
        (void)seen;
    }
    Win32Label& label = make<Win32Label>(d, *this, parent);
    if (label.name == "InfoText") rows_.push_back(&label);
    return label;
}

Image& Win32Toolkit::createImage(const ElementDesign& d) {
    Win32Image& image = make<Win32Image>(d, *this);
    // Every image counts as part of the message rows for the wheel, whatever its name; labels are
    // picked by name.
    rows_.push_back(&image);
    return image;
}

ScrollBarComponent& Win32Toolkit::createScrollBar(const ElementDesign& d,
                                                  const ScrollBarDesign& s) {
    scrollBar_ = &make<Win32ScrollBar>(d, s, *this);
    return *scrollBar_;
}

void Win32Toolkit::setHost(std::function<void()> resized,
                           std::function<void(std::function<void()>)> run) {
    resized_ = std::move(resized);
    run_ = std::move(run);
}

HWND Win32Toolkit::createWindow(HWND parent, const RECT& at) {
    if (!surface_) return nullptr;
    // A second call returns the existing window and leaves its place unchanged, ignoring `parent`
    // and `at`.
    if (surface_->window()) return surface_->window();
    surface_->createWindow(parent);
    HWND w = surface_->window();
    if (!w) return nullptr;
    SetWindowPos(w, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (Win32Element* e : elements_) {
        if (e == surface_) continue;
        Win32Element* p = e->parentElement();
        // Creation order puts a parent box's window before its label's, so it can be used here. An
        // element without a parent, or whose parent got no window, becomes a child of the
        // surface's window.
        e->createWindow(p && p->window() ? p->window() : w);
    }
    return w;
}

void Win32Toolkit::destroyWindow() {
    if (!surface_ || !surface_->window()) return;
    DestroyWindow(surface_->window());  // the children go with it
    // Windows of the element class already forget themselves on WM_NCDESTROY. This pass also
    // covers the scroll bar, whose window is of the system's class.
    for (Win32Element* e : elements_) e->forgetWindow();
}

float Win32Toolkit::surfaceWidth() const {
    return surface_ ? surface_->width : 0;
}
float Win32Toolkit::surfaceHeight() const {
    return surface_ ? surface_->height : 0;
}

SIZE Win32Toolkit::surfacePixels() const {
    return SIZE{scale_.toPixelsX(surfaceWidth()), scale_.toPixelsY(surfaceHeight())};
}

void Win32Toolkit::surfaceResized() {
    if (resized_) resized_();
}

void Win32Toolkit::repaintSeeThrough() {
    for (Win32Element* e : elements_)
        if (!e->opaque() && e->window()) InvalidateRect(e->window(), nullptr, FALSE);
}

void Win32Toolkit::runNotification(std::function<void()> call) {
    if (run_)
        run_(std::move(call));
    else
        call();
}

// Needs no windows: the elements paint in creation order, later ones over earlier ones, into a
// bitmap of the panel's own pixel size, which is then stretched to `bounds`.
void Win32Toolkit::render(HDC dc, const RECT& bounds) {
    const SIZE size = surfacePixels();
    if (size.cx <= 0 || size.cy <= 0) return;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
    HGDIOBJ old = SelectObject(mem, bitmap);
    surface_->paint(mem, size);
    for (Win32Element* e : elements_) {
        if (e == surface_) continue;
        if (auto* label = dynamic_cast<Win32Label*>(e); label && !label->visible) continue;
        if (auto* image = dynamic_cast<Win32Image*>(e); image && !image->visible) continue;
        RECT r = e->pixelRect();
        // A child's rectangle is relative to its parent, so the parents' corners are added up: a
        // label at (4, 4) in a box at (100, 50) lands at (104, 54).
        for (Win32Element* p = e->parentElement(); p; p = p->parentElement()) {
            const RECT pr = p->pixelRect();
            OffsetRect(&r, pr.left, pr.top);
        }
        POINT before;
        // Elements paint from (0, 0) as in a window of their own; the shifted origin puts that at
        // their place in the bitmap.
        SetViewportOrgEx(mem, r.left, r.top, &before);
        const SIZE own{r.right - r.left, r.bottom - r.top};
        if (e == scrollBar_) {
            if (scrollBar_->visible) scrollBar_->paint(mem, own);
        } else {
            // Clip regions are in device units and ignore the shifted origin, hence the full
            // position here. The clip stands in for the window edge that would otherwise cut off
            // the drawing.
            HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            SelectClipRgn(mem, clip);
            e->paint(mem, own);
            SelectClipRgn(mem, nullptr);
            DeleteObject(clip);
        }
        SetViewportOrgEx(mem, before.x, before.y, nullptr);
    }
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               mem, 0, 0, size.cx, size.cy, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

// `p` is in screen coordinates, like the rectangles from GetWindowRect. Visibility is not tested,
// so a hidden row still counts.
bool Win32Toolkit::overMessageRows(POINT p) const {
    for (Win32Element* e : rows_) {
        RECT r;
        if (e->window() && GetWindowRect(e->window(), &r) && PtInRect(&r, p)) return true;
    }
    RECT r;
    return scrollBar_ && scrollBar_->window() && GetWindowRect(scrollBar_->window(), &r) &&
           PtInRect(&r, p);
}

// `handled` left false sends the message on to the default handling, whatever is returned here.
LRESULT Win32Toolkit::surfaceMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = false;
    if (msg == WM_VSCROLL && scrollBar_ && reinterpret_cast<HWND>(lp) == scrollBar_->window()) {
        // The message carries only 16 bits of the thumb position; while dragging, the full value
        // is asked from the bar, with this one kept if that fails.
        int thumb = HIWORD(wp);
        if (LOWORD(wp) == SB_THUMBTRACK || LOWORD(wp) == SB_THUMBPOSITION) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            if (GetScrollInfo(scrollBar_->window(), SB_CTL, &info)) thumb = info.nTrackPos;
        }
        scrollBar_->scrolled(LOWORD(wp), thumb);
        handled = true;
        return 0;
    }
    // A click into any of the control's windows reaches the surface (the default handling
    // asks the parent first).
    if (msg == WM_MOUSEACTIVATE && activated_) activated_();
    if (msg == WM_MOUSEWHEEL && scrollBar_) {
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Left unhandled, so the default handling offers the wheel to the parent window.
        if (!overMessageRows(p)) return 0;
        // A delta of 240 is two notches; at three lines a notch the position goes down by six.
        scrollBar_->wheel(GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
        handled = true;
        return 0;
    }
    return 0;
}

LRESULT CALLBACK Win32Toolkit::windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // The creation parameter is the element and must be passed as a Win32Element pointer, since it
    // is cast back without a check. Messages arriving before this one find no element and take the
    // default handling.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* e = reinterpret_cast<Win32Element*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!e) return DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
        case WM_ERASEBKGND:
            // Reports the background as erased, so nothing flashes before the element paints its
            // whole client area.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT client;
            GetClientRect(w, &client);
            e->paint(dc, SIZE{client.right, client.bottom});
            EndPaint(w, &ps);
            return 0;
        }
        case WM_NCDESTROY:
            // Cleared so that no later message can reach the element through this window, as the
            // element may outlive it and get a new one.
            SetWindowLongPtrW(w, GWLP_USERDATA, 0);
            e->forgetWindow();
            break;
        default:
            // Child windows have no handling of their own here: the default handling passes their
            // wheel and activation messages up to the surface.
            if (auto* s = dynamic_cast<Win32Surface*>(e)) {
                bool handled = false;
                // The surface's toolkit: the element keeps it.
                const LRESULT r = s->toolkit().surfaceMessage(w, msg, wp, lp, handled);
                if (handled) return r;
            }
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace ver2
