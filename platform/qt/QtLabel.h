// SPDX-License-Identifier: Apache-2.0
#pragma once
// A label as a widget (LabelCore.h, LabelLook.h): the widget paints its field colour and its text
// and is repainted only when its text or font changed.
#include <QWidget>

#include "platform/qt/QtElement.h"
#include "platform/qtgui/LabelCore.h"

namespace ver2 {

class QtLabelWidget : public QWidget {
  public:
    // `oneLine`: the message rows' one line with an ellipsis.
    QtLabelWidget(QWidget* parent, QColor back, bool oneLine);
    void setText(const QString& text);
    void setTextFont(const QFont& font);
    QFont textFont() const { return font(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor back_;
    bool oneLine_;
    QString text_;
};

using QtLabel = LabelCore<QtElement, QtLabelWidget>;

}  // namespace ver2
