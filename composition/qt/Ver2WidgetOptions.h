// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the project's own programs and tests choose when they create a Ver2Widget: where the
// reports go instead of the modal box, and the screen to lay out for.
#include <QSize>
#include <optional>

#include "platform/Services.h"
#include "ver2/Ver2Widget.h"

namespace ver2 {

struct Ver2Widget::Options {
    MessageBox* messageBox = nullptr;   // reports; default a modal box with one OK button
    std::optional<QSize> screenPixels;  // screen size to lay out for; default the real one
};

}  // namespace ver2
