// SPDX-License-Identifier: Apache-2.0
#pragma once
// The elements that show pictures as Qt Quick items (PictureElements.h): picture boxes and
// images, each on a QuickPictureItem; the control surface is QuickSurface.h.
#include "platform/qtgui/PictureElements.h"
#include "platform/quick/QuickElement.h"
#include "platform/quick/QuickPictureItem.h"

namespace ver2 {

using QuickPictureBox = PictureBoxCore<QuickElement, QuickPictureItem>;
using QuickImage = ImageCore<QuickElement, QuickPictureItem>;

}  // namespace ver2
