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

// An arrow button: the button's face and a triangle pointing up or down, dark while the bar can
// move that way.
void paintArrowButton(QPainter& painter, const QRectF& button, bool up, bool active);

}  // namespace ver2::scrollcolors
