// SPDX-License-Identifier: Apache-2.0
#pragma once
// The report boxes of the `ver2 gui` window. A box blocks the refresh that reports, not the
// window: the operator can close the window while a box is open, and the program then ends
// once that box is closed (no further box of the refresh, no further refresh). Calls of the
// panel that arrive meanwhile are held back by the panel's own call queue.
#include <QObject>
#include <functional>
#include <string>

#include "platform/Services.h"

class QWidget;

namespace ver2 {

class GuiReportBox : public MessageBox {
  public:
    // `endProgram` runs once the window was closed and no box is open any more.
    explicit GuiReportBox(std::function<void()> endProgram) : end_(std::move(endProgram)) {}
    // A modal box with the line and one OK button, no icon; once the window was closed, the
    // report goes to standard error instead.
    void show(const std::string& text) override;
    // The operator closed the window.
    void windowClosed();
    // Runs before a box opens: the window is shown once its content is set up, and a report of
    // the set-up itself shows it first, so the box never stands alone.
    void beforeBox(std::function<void()> call) { before_ = std::move(call); }
    bool open() const { return open_; }

  private:
    std::function<void()> end_;
    std::function<void()> before_;
    bool open_ = false;
    bool closed_ = false;
};

// Tells when the window is closed (its close event, before the window goes).
class ClosingWatch : public QObject {
  public:
    ClosingWatch(QWidget& window, std::function<void()> closed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> closed_;
};

}  // namespace ver2
