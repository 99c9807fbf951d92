// SPDX-License-Identifier: Apache-2.0
#pragma once
// Closes the panel's report boxes in tests (a modal box would wait for an operator forever).
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace ver2::test {

// Watches for report boxes, runs the step for the n-th one while it is open, then presses OK.
class BoxCloser {
  public:
    explicit BoxCloser(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    std::vector<std::string> texts;
    std::vector<int> buttons;
    std::vector<bool> iconless;  // neither a standard icon nor a pixmap of its own

  private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Boxes on the stack may reuse an address: mark the ones seen.
        if (box == nullptr || box->property("seen").toBool()) return;
        box->setProperty("seen", true);
        texts.push_back(box->text().toStdString());
        buttons.push_back(static_cast<int>(box->buttons().size()));
        iconless.push_back(box->icon() == QMessageBox::NoIcon && box->iconPixmap().isNull());
        const std::size_t n = texts.size() - 1;
        if (n < steps_.size() && steps_[n]) steps_[n]();
        box->button(QMessageBox::Ok)->click();
    }
    std::vector<std::function<void()>> steps_;
    QTimer timer_;
};

}  // namespace ver2::test
