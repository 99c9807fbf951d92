// SPDX-License-Identifier: Apache-2.0
#pragma once
// A label in both Qt toolkits: its field colour, its caption in the label font, shown or hidden
// (LabelLook.h says how it looks). The toolkit gives the element (Element: QtElement or
// QuickElement) and the object that paints it (View), which offers
//   View(parent, QColor back, bool oneLine);  oneLine: a message row's one line with an ellipsis
//   void setText(const QString&);  void setTextFont(const QFont&);  QFont textFont() const;
#include <QFont>
#include <QFontInfo>
#include <QString>
#include <string>

#include "platform/ElementState.h"
#include "platform/Label.h"
#include "platform/qtgui/LabelLook.h"
#include "platform/qtgui/TwipsScale.h"

namespace ver2 {

template <class Element, class View>
class LabelCore : public ElementOf<Label, Element> {
  public:
    template <class Parent>
    LabelCore(const ElementDesign& d, const TwipsScale& scale, Parent* parent)
        : ElementOf<Label, Element>(d, scale,
                                    new View(parent, colorOf(d.backColor), isMessageRow(d))),
          backColor(d.backColor),
          caption(d.caption) {
        view().setTextFont(labelFont(d, this->hasFont ? this->fontPixels() : 12));
        view().setText(QString::fromStdString(caption));
    }
    const std::string& getCaption() override {
        this->live();
        return caption;
    }
    void setCaption(const std::string& c) override {
        view().setText(QString::fromStdString(c));
        caption = c;
    }
    bool getVisible() override {
        this->live();
        return visible;
    }
    void setVisible(bool v) override {
        this->live().setVisible(v);
        visible = v;
    }
    // The family the label paints with, after the fallback (asks the font database).
    QString fontFamily() const { return QFontInfo(view().textFont()).family(); }

    int32_t backColor;
    std::string caption;
    bool visible = true;

  protected:
    void fontChanged() override {
        QFont f = view().textFont();
        f.setPixelSize(this->fontPixels());
        view().setTextFont(f);
    }

  private:
    View& view() const { return static_cast<View&>(this->live()); }
};

}  // namespace ver2
