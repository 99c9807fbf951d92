// SPDX-License-Identifier: Apache-2.0
#pragma once
// The control surface (PictureElements.h): the panel's own area, showing its background picture
// at the top-left on the panel's light grey. The message rows on it are a place to scroll: the
// wheel and a touch drag or flick over the rows (texts, symbols and the gaps between them) move the
// scroll bar exactly as the operator moving the bar itself would: within its range, one
// notification per move. A drag moves the list one message for each row pitch the finger travels,
// following the finger; a flick carries on after the finger left by what its speed would cover in a
// quarter of a second.
#include <QPointer>
#include <functional>

#include "platform/qtgui/PictureElements.h"
#include "platform/quick/QuickElement.h"
#include "platform/quick/QuickPictureItem.h"

namespace ver2 {

class QuickScrollBarItem;

class QuickSurface : public SurfaceCore<QuickElement, QuickPictureItem> {
  public:
    QuickSurface(const ElementDesign& design, const TwipsScale& scale, QQuickItem* parent);

    // Where the message rows lie, asked at each event: their area in the surface's pixels and
    // the pitch from one row to the next; and the bar they move.
    struct MessageRows {
        std::function<QRect()> area;
        std::function<int()> pitch;
        QPointer<QuickScrollBarItem> bar;
    };
    void setMessageRows(MessageRows rows);
};

}  // namespace ver2
