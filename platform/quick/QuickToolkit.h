// SPDX-License-Identifier: Apache-2.0
#pragma once
// Creates the panel's elements as Qt Quick items from the design table, inside a host item, and
// owns them (ToolkitCore.h). Lengths map to pixels by the twips per pixel given at construction.
#include <QQuickItem>

#include "platform/qtgui/ToolkitCore.h"
#include "platform/quick/QuickElement.h"
#include "platform/quick/QuickLabel.h"
#include "platform/quick/QuickPictureBox.h"
#include "platform/quick/QuickScrollBar.h"
#include "platform/quick/QuickSurface.h"

namespace ver2 {

class QuickToolkit : public ToolkitCore<QQuickItem, QuickSurface, QuickPictureBox, QuickLabel,
                                        QuickImage, QuickScrollBar> {
  public:
    // The surface becomes a child of host at its top-left corner.
    QuickToolkit(QQuickItem* host, TwipsScale scale) : ToolkitCore(host, scale) {}

  protected:
    void attachMessageRows() override;
};

}  // namespace ver2
