// SPDX-License-Identifier: Apache-2.0
#pragma once
// A label: its field colour, its caption in the design font (bold; the named family where it is
// installed, else DejaVu Sans as the packaged fallback), left and top aligned and wrapped at
// word boundaries, as the widget panel shows it; a message row (InfoText) keeps to one line and
// ends a caption longer than the row with an ellipsis (the caption itself stays whole).
#include "platform/Label.h"
#include "platform/quick/QuickElement.h"

namespace ver2 {

class QuickLabel : public ElementOf<Label, QuickElement> {
  public:
    QuickLabel(const ElementDesign& design, const TwipsScale& scale, QQuickItem* parent);
    const std::string& getCaption() override;
    void setCaption(const std::string& caption) override;
    bool getVisible() override;
    void setVisible(bool visible) override;

    int32_t backColor;
    std::string caption;
    bool visible = true;

  protected:
    void fontChanged() override;
};

}  // namespace ver2
