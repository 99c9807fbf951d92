// SPDX-License-Identifier: Apache-2.0
#pragma once
// Creates the panel's elements as Qt widgets from the design table, inside a host widget, and
// owns them (ToolkitCore.h). Lengths map to pixels by the twips per pixel given at construction.
#include <QWidget>

#include "platform/qt/QtElement.h"
#include "platform/qt/QtLabel.h"
#include "platform/qt/QtPictureBox.h"
#include "platform/qt/QtScrollBar.h"
#include "platform/qtgui/ToolkitCore.h"

namespace ver2 {

class QtToolkit
    : public ToolkitCore<QWidget, QtSurface, QtPictureBox, QtLabel, QtImage, QtScrollBar> {
  public:
    // The surface becomes a child of host at its top-left corner.
    QtToolkit(QWidget* host, TwipsScale scale) : ToolkitCore(host, scale) {}

  protected:
    void attachMessageRows() override;
};

}  // namespace ver2
