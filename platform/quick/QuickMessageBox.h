// SPDX-License-Identifier: Apache-2.0
#pragma once
// The operator's report box in a Qt Quick scene: a modal dialog window (made from the given QML
// component in the engine of the anchor item) with the one line and a single OK button, owned
// by the anchor's window. show() returns when the operator has closed it, or close() was
// called.
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include "platform/MessageBox.h"

class QQuickWindow;

namespace ver2 {

class QuickMessageBox : public MessageBox {
  public:
    // `source` is a QML file whose root is a Window with a `text` property; it closes itself.
    QuickMessageBox(QQuickItem* anchor, QUrl source);
    void show(const std::string& text) override;
    // Closes the open box, if any; its show() then returns.
    void close();
    bool isOpen() const { return !open_.isNull(); }

  private:
    QPointer<QQuickItem> anchor_;
    QUrl source_;
    QPointer<QQuickWindow> open_;
};

}  // namespace ver2
