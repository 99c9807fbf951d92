// SPDX-License-Identifier: Apache-2.0
#include "platform/qt/QtToolkit.h"

#include "platform/qt/QtMessageRows.h"

namespace ver2 {

// The filter lives with the surface it watches.
void QtToolkit::attachMessageRows() {
    new QtMessageRows(surface->widget(), scrollBar->slider(),
                      {[this] { return messageRowsArea(); }, [this] { return messageRowPitch(); }});
}

}  // namespace ver2
