// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtMessageBox.h"

#include <QMessageBox>

namespace ver2 {

void QtMessageBox::show(const std::string& text) {
    // One OK button and no icon: the report is the line itself.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ver2"), QString::fromStdString(text),
                    QMessageBox::Ok, parent_.data());
    box.setObjectName(QStringLiteral("Ver2Report"));
    box.exec();
}

}  // namespace ver2
