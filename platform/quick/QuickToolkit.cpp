// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickToolkit.h"

namespace ver2 {

// Touches and the wheel over the message rows move the bar too.
void QuickToolkit::attachMessageRows() {
    surface->setMessageRows({[this] { return messageRowsArea(); },
                             [this] { return messageRowPitch(); }, scrollBar->bar()});
}

}  // namespace ver2
