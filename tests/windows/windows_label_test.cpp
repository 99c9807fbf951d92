// SPDX-License-Identifier: Apache-2.0
// The Win32 toolkit's labels drawn windowless, as a container renders the control: a message
// row keeps an over-long caption on one line with an ellipsis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Label.h"
#include "platform/win32/Win32Toolkit.h"
#include "platform/windows/Win32.h"

namespace ver2 {
namespace {

constexpr int32_t kGrey = 0xC0C0C0;

// The panel rendered into a 32-bit top-down bitmap of its own pixel size.
std::vector<uint32_t> renderPanel(Win32Toolkit& kit, SIZE& size) {
    size = kit.surfacePixels();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    const RECT bounds{0, 0, size.cx, size.cy};
    kit.render(dc, bounds);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> out(p, p + static_cast<std::size_t>(size.cx) * size.cy);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return out;
}

// Pixels in rows [top, bottom) and columns [0, width) that are not the light grey field.
int inkIn(const std::vector<uint32_t>& px, SIZE size, int top, int bottom, int width) {
    int n = 0;
    for (int y = top; y < bottom && y < size.cy; ++y)
        for (int x = 0; x < width && x < size.cx; ++x)
            if ((px[static_cast<std::size_t>(y) * size.cx + x] & 0xFFFFFF) != 0xC0C0C0) ++n;
    return n;
}

TEST(Win32LabelTest, AnOverLongMessageRowStaysOnOneLine) {
    Win32Toolkit kit(GetModuleHandleW(nullptr));
    kit.createSurface({.kind = ElementKind::Surface,
                       .name = "Ver2",
                       .width = 2400,
                       .height = 1200,
                       .backColor = kGrey});
    const ElementDesign row{.kind = ElementKind::Label,
                            .name = "InfoText",
                            .index = 1,
                            .width = 2400,
                            .height = 1200,  // room for three lines
                            .backColor = kGrey,
                            .caption = "",
                            .fontName = "Lucida Sans Unicode",
                            .fontSize = 18,
                            .fontBold = true};
    Label& label = kit.createLabel(row);
    const std::string text = "Fan 2 stopped, temperature rising in the cabinet, check the filter";
    label.setCaption(text);
    EXPECT_EQ(label.getCaption(), text);
    SIZE size{};
    const std::vector<uint32_t> px = renderPanel(kit, size);
    ASSERT_GT(size.cy, 60);
    EXPECT_GT(inkIn(px, size, 0, 30, size.cx), 50) << "the first line is drawn";
    EXPECT_EQ(inkIn(px, size, 36, size.cy, size.cx), 0) << "nothing wraps below the first line";
}

}  // namespace
}  // namespace ver2
