// SPDX-License-Identifier: Apache-2.0
#pragma once
// A label: its background colour and the caption in black, top-left, wrapped at words, in the
// design's font (or the stated fallback where that is not installed); a message row (InfoText)
// keeps to one line and ends a caption longer than the row with an ellipsis.
#include <string>

#include "platform/Label.h"
#include "platform/win32/Win32Element.h"

namespace ver2 {

class Win32Label : public ElementOf<Label, Win32Element> {
  public:
    Win32Label(const ElementDesign& d, Win32Toolkit& kit, Win32Element* parent);
    ~Win32Label() override;
    const std::string& getCaption() override { return caption; }
    void setCaption(const std::string& c) override;
    bool getVisible() override { return visible; }
    void setVisible(bool v) override;
    void paint(HDC dc, SIZE size) override;
    // The face the label is drawn in: the design's, or the fallback when it is not installed.
    const std::wstring& fontFace() const { return face_; }
    int32_t backColor;
    std::string caption;
    bool visible = true;

  protected:
    void windowMade() override;
    void fontChanged() override;

  private:
    std::wstring face_;
    bool bold_;
    bool oneLine_;
    HFONT font_ = nullptr;
};

// The face labels fall back to where the design's is not installed.
inline constexpr const wchar_t* kFallbackFace = L"Tahoma";

}  // namespace ver2
