// SPDX-License-Identifier: Apache-2.0
#pragma once
// The operator's report box: a modal QMessageBox with the one line and a single OK button and
// no icon.
#include <QPointer>
#include <QWidget>

#include "platform/Services.h"

namespace ver2 {

class QtMessageBox : public MessageBox {
  public:
    explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}
    // Returns when the operator has closed the box.
    void show(const std::string& text) override;

  private:
    QPointer<QWidget> parent_;
};

}  // namespace ver2
