// SPDX-License-Identifier: Apache-2.0
#pragma once
// The item behind a label: painted into a texture of its own, repainted only when its text or
// font changed (LabelLook.h says how it looks).
#include <QFont>
#include <QQuickPaintedItem>

namespace ver2 {

class QuickLabelItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

  public:
    // `oneLine`: the text stays on its first line and ends with an ellipsis where it is longer
    // than the label, instead of wrapping into a cut-off second line (the message rows).
    QuickLabelItem(QQuickItem* parent, QColor back, bool oneLine);
    QString text() const { return text_; }
    QColor color() const { return back_; }
    QString fontFamily() const;  // the family it paints with, after the fallback
    void setText(const QString& text);
    void setTextFont(const QFont& font);
    QFont textFont() const { return font_; }
    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void textChanged();

  private:
    QColor back_;
    bool oneLine_;
    QString text_;
    QFont font_;
};

}  // namespace ver2
