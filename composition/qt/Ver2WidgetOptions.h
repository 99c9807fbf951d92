// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Ver2Widget as the project's own programs and tests make it: with the options they choose
// (where the reports go instead of the modal box, the screen to lay out for), and with access to
// the panel and the Qt toolkit inside it. Not installed: hosts see only ver2/Ver2Widget.h.
#include <QSize>
#include <optional>

#include "platform/Services.h"
#include "ver2/Ver2Widget.h"

namespace ver2 {

class Ver2;
class QtToolkit;

struct Ver2Widget::Options {
    MessageBox* messageBox = nullptr;   // reports; default a modal box with one OK button
    std::optional<QSize> screenPixels;  // screen size to lay out for; default the real one
};

class ProjectVer2Widget : public Ver2Widget {
  public:
    using Options = Ver2Widget::Options;
    ProjectVer2Widget(QWidget* parent, const Options& options) : Ver2Widget(parent, options) {}

    Ver2& panel();
    QtToolkit& toolkit();
};

}  // namespace ver2
