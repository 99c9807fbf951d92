// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Win32 window toolkit: makes the panel's elements (Win32Surface.h, Win32PictureBox.h,
// Win32Label.h, Win32Image.h, Win32ScrollBar.h) and their windows. The elements exist from the
// panel's creation and keep their state; their windows are made when the control gets a window
// (createWindow) and go with it, so a control without a container works on the same elements.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/win32/Win32Element.h"
#include "platform/windows/Win32.h"

namespace ver2 {

class Win32Surface;
class Win32PictureBox;
class Win32Label;
class Win32Image;
class Win32ScrollBar;

class Win32Toolkit : public Toolkit {
  public:
    static constexpr const wchar_t* kElementClass = L"Ver2Element";

    explicit Win32Toolkit(HINSTANCE instance);
    ~Win32Toolkit() override;
    Win32Toolkit(const Win32Toolkit&) = delete;
    Win32Toolkit& operator=(const Win32Toolkit&) = delete;

    Surface& createSurface(const ElementDesign& design) override;
    PictureBox& createPictureBox(const ElementDesign& design) override;
    Label& createLabel(const ElementDesign& design) override;
    Image& createImage(const ElementDesign& design) override;
    ScrollBarComponent& createScrollBar(const ElementDesign& design,
                                        const ScrollBarDesign& settings) override;

    // What the control gives the toolkit: told when the panel resized the surface, and the
    // runner through which a scroll notification enters the panel (held back while a report
    // box is open).
    void setHost(std::function<void()> resized, std::function<void(std::function<void()>)> run);
    // Told when the operator clicks into the control's window (to activate it for the keys).
    void setActivated(std::function<void()> activated) { activated_ = std::move(activated); }

    // The control's window inside `parent` at `at` with every element's window in it; removed
    // again with destroyWindow.
    HWND createWindow(HWND parent, const RECT& at);
    void destroyWindow();
    // Draws the whole panel into `dc`, scaled to `bounds` (the container's rendering).
    void render(HDC dc, const RECT& bounds);

    float surfaceWidth() const;   // twips
    float surfaceHeight() const;  // twips
    SIZE surfacePixels() const;

    const Win32Scale& scale() const { return scale_; }
    HINSTANCE instance() const { return instance_; }
    Win32Surface& surface() const { return *surface_; }
    Win32ScrollBar* scrollBar() const { return scrollBar_; }
    const std::vector<Win32Element*>& elements() const { return elements_; }

    // Called by the elements.
    void surfaceResized();
    void repaintSeeThrough();  // the surface's picture changed: images over it are redrawn
    void runNotification(std::function<void()> call);

  private:
    static LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT surfaceMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, bool& handled);
    bool overMessageRows(POINT screenPoint) const;
    template <class E, class... Args>
    E& make(Args&&... args);

    HINSTANCE instance_;
    Win32Scale scale_;
    std::deque<std::unique_ptr<Win32Element>> owned_;
    std::vector<Win32Element*> elements_;  // in creation order: parents before children
    Win32Surface* surface_ = nullptr;
    Win32ScrollBar* scrollBar_ = nullptr;
    std::vector<Win32Element*> rows_;  // message lines and their symbols
    std::function<void()> resized_;
    std::function<void(std::function<void()>)> run_;
    std::function<void()> activated_;
};

}  // namespace ver2
