#pragma once
// A label: its field colour, its caption in the design font (bold; the named family where it is
// installed, else the closest match with DejaVu Sans as the packaged fallback), left and top
// aligned and wrapped at word boundaries like the panel's original labels; a message row
// (InfoText) keeps to one line and ends a caption longer than the row with an ellipsis (the
// caption itself stays whole).
#include "platform/Label.h"
#include "platform/qt/QtElement.h"

namespace ver2 {

class QtLabel : public ElementOf<Label, QtElement> {
  public:
    QtLabel(const ElementDesign& design, const TwipsScale& scale, QWidget* parent);
    const std::string& getCaption() override;
    void setCaption(const std::string& caption) override;
    bool getVisible() override;
    void setVisible(bool visible) override;

    // The family the label paints with, after the fallback (asks the font database).
    QString fontFamily() const;

    int32_t backColor;
    std::string caption;
    bool visible = true;

  protected:
    void fontChanged() override;
};

}  // namespace ver2
