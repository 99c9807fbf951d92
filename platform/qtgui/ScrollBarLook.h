// SPDX-License-Identifier: Apache-2.0
#pragma once
// How the scroll bar looks in both Qt toolkits: its colours and its arrow buttons. The thumb is a
// dark steel blue on a light groove, so an operator sees at a glance where the list stands, also on
// the small layout's narrow bar; the background pictures draw the hidden bar's empty track in the
// same groove and button colours.
#include <QColor>
#include <QRectF>

class QPainter;

namespace ver2::scrollcolors {

inline const QColor kFrame(64, 64, 64);
inline const QColor kGroove(206, 212, 218);
inline const QColor kButton(178, 188, 198);
inline const QColor kArrow(38, 50, 62);
inline const QColor kArrowOff(140, 150, 160);
inline const QColor kThumb(52, 96, 142);
inline const QColor kThumbPressed(30, 62, 98);
inline const QColor kThumbEdge(24, 46, 72);
inline const QColor kGrip(168, 196, 222);
inline const QColor kFocus(28, 146, 136);

// What a bar shows, in the pixels of what it is painted on.
struct ScrollBarParts {
    QRectF groove;     // the bar inside its frame
    QRectF up, down;   // the arrow buttons
    QRectF thumb;      // empty: no thumb
    QRectF focusRing;  // empty: the bar has no focus
    bool movable = false, canGoUp = false, canGoDown = false, pressed = false;
};

// The groove, an arrow button at each end (dark while the bar can move that way), a movable bar's
// thumb with three grip lines where it is tall enough, and the keyboard's teal ring.
void paintScrollBar(QPainter& painter, const ScrollBarParts& parts);

}  // namespace ver2::scrollcolors
