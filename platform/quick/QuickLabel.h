// SPDX-License-Identifier: Apache-2.0
#pragma once
// A label as a Qt Quick item (LabelCore.h, LabelLook.h), shown as the widget panel shows it.
#include "platform/qtgui/LabelCore.h"
#include "platform/quick/QuickElement.h"
#include "platform/quick/QuickLabelItem.h"

namespace ver2 {

using QuickLabel = LabelCore<QuickElement, QuickLabelItem>;

}  // namespace ver2
