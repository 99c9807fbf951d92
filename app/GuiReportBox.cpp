// SPDX-License-Identifier: Apache-2.0
#include "app/GuiReportBox.h"

#include <QEvent>
#include <QMessageBox>
#include <QWidget>
#include <iostream>

namespace ver2 {

void GuiReportBox::show(const std::string& text) {
    if (closed_) {
        std::cerr << "ver2 gui: report: " << text << "\n";
        return;
    }
    if (before_) before_();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ver2"), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("Ver2Report"));
    // Modal to no window: exec() waits for the operator, and the window's close button still
    // reaches the window (an application-modal box would swallow it).
    box.setWindowModality(Qt::WindowModal);
    open_ = true;
    box.exec();
    open_ = false;
    if (closed_) end_();
}

void GuiReportBox::windowClosed() {
    closed_ = true;
    if (!open_) end_();
}

ClosingWatch::ClosingWatch(QWidget& window, std::function<void()> closed)
    : QObject(&window), closed_(std::move(closed)) {
    window.installEventFilter(this);
}

bool ClosingWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == parent()) closed_();
    return false;
}

}  // namespace ver2
