// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the two Qt compositions (the widget and the QML type) share: where a panel's reports go
// and the scale its elements are laid out at.
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/qtgui/TwipsScale.h"

namespace ver2 {

// Every report goes out as the host object's signal first, then, unless the host took the
// reports to itself (modal false), into the box: the modal one, or the one the program chose.
// Once the host object is gone (destroyed, or `gone` set while it is being destroyed) there is
// nobody to tell but the log: "<name> (destroyed): <report>".
class SignallingReports : public MessageBox {
  public:
    SignallingReports(QObject* host, const char* name, std::function<void(const QString&)> signal,
                      MessageBox& box);
    void show(const std::string& text) override;

    bool modal = true;
    bool gone = false;

  private:
    QPointer<QObject> host_;
    const char* name_;
    std::function<void(const QString&)> signal_;
    MessageBox& box_;
};

// The screen's scale, or the default one when the screen cannot say.
TwipsScale scaleOf(Screen& screen);

}  // namespace ver2
