// SPDX-License-Identifier: Apache-2.0
#include "Pictures.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <cmath>

namespace picgen {
namespace {

// Restrained industrial palette. The pictograms avoid yellow and red, which are the warning
// and fault field colours the panel paints around them.
const QColor kInk(38, 50, 62);      // outlines, dark slate
const QColor kSteel(62, 112, 160);  // steel blue accent
const QColor kSteelLight(168, 196, 222);
const QColor kTeal(28, 146, 136);    // teal accent
const QColor kFace(240, 243, 246);   // housings
const QColor kMid(118, 134, 150);    // slots, screws, seams
// The same grey as kMatte in GifFile.h. The two must stay equal, or the edges blended by the GIF
// writer would no longer match the plain area filled into the UPS picture.
const QColor kField(192, 192, 192);  // the panel's default field and label colour

// Background palette.
const QColor kBase(214, 219, 224);
const QColor kHeader(36, 48, 60);
const QColor kCard(232, 236, 240);
const QColor kBorder(150, 161, 172);
const QColor kCaption(44, 58, 72);
const QColor kSubtle(80, 94, 108);  // notes: 5.6:1 on the cards, 4.8:1 on the base
const QColor kHeaderTitle(255, 255, 255);
const QColor kHeaderNote(168, 186, 204);

// The fill is needed because a new QImage starts with undefined pixels.
QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The width is in the painter's units and scales with the drawing: 4 units become 4.2 pixels in a
// 105-pixel picture and about 2.4 in a 61-pixel one.
QPen outline(double width, const QColor& c = kInk) {
    QPen pen(c, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Maps the 100-unit square onto `size` pixels. The scale multiplies what the painter already has,
// so this is called once on a fresh painter.
void prepare(QPainter& p, double size) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 100.0, size / 100.0);
}

// ---- status pictograms, drawn in a 100 x 100 unit square -----------------------------------

void drawCabinet(QPainter& p) {
    // Plinth.
    p.setPen(Qt::NoPen);
    // Later shapes cover earlier ones throughout these drawings. The plinth starts at 86, above
    // the housing's lower edge at 89, so no gap shows between them.
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(19, 86, 62, 10), 2, 2);
    // Housing with a roof band.
    QPainterPath body;
    body.addRoundedRect(QRectF(15, 5, 70, 84), 4, 4);
    p.setBrush(kFace);
    p.drawPath(body);
    // The clip trims the square roof band to the housing's rounded corners. It has to be dropped
    // before the outline is drawn, or the outer half of that stroke would be cut away.
    p.save();
    p.setClipPath(body);
    p.setBrush(kSteel);
    p.drawRect(QRectF(15, 5, 70, 11));
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(outline(4));
    p.drawPath(body);
    // Door with its hinge pins on the left.
    p.setPen(outline(2, kMid));
    p.drawRoundedRect(QRectF(22, 21, 56, 62), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kMid);
    p.drawRoundedRect(QRectF(18.5, 28, 3, 8), 1, 1);
    p.drawRoundedRect(QRectF(18.5, 68, 3, 8), 1, 1);
    // Operator display and indicator lamps.
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(29, 27, 30, 18), 2, 2);
    p.setBrush(kTeal);
    p.drawRect(QRectF(32, 30, 24, 12));
    p.setBrush(kFace);
    p.drawRect(QRectF(35, 33, 12, 2.4));
    p.drawRect(QRectF(35, 37.5, 8, 2.4));
    p.setBrush(kTeal);
    p.drawEllipse(QPointF(65, 31), 3, 3);
    p.setBrush(kSteel);
    p.drawEllipse(QPointF(65, 40), 3, 3);
    // Filter fan grille low on the door.
    p.setBrush(kSteelLight);
    p.setPen(outline(2.2));
    p.drawRoundedRect(QRectF(29, 55, 24, 22), 2, 2);
    p.setPen(outline(2.2, kSteel));
    // The slats lie at 59.5, 63.9, 68.3 and 72.7, inside the grille that runs from 55 to 77.
    for (int k = 0; k < 4; ++k)
        p.drawLine(QPointF(33, 59.5 + 4.4 * k), QPointF(49, 59.5 + 4.4 * k));
    // Quarter-turn handle.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(66, 52, 5, 20), 2.4, 2.4);
    p.setBrush(kMid);
    p.drawEllipse(QPointF(68.5, 56), 1.4, 1.4);
}

// Built from back to front: housing, screws, guard ring, blades, then the hub over the blade
// roots.
void drawFan(QPainter& p) {
    p.setBrush(kFace);
    p.setPen(outline(4));
    p.drawRoundedRect(QRectF(9, 9, 82, 82), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(kMid);
    for (QPointF c : {QPointF(19, 19), QPointF(81, 19), QPointF(19, 81), QPointF(81, 81)})
        p.drawEllipse(c, 3.6, 3.6);
    // Guard ring.
    p.setBrush(kSteelLight);
    p.setPen(outline(3));
    p.drawEllipse(QPointF(50, 50), 35, 35);
    // Rotor: five swept blades around the hub.
    QPainterPath blade;
    // One blade, pointing up from a hub centre at the origin, so that turning it about the origin
    // turns it about the hub. It reaches about 32 units out and stays inside the ring of radius
    // 35.
    blade.moveTo(-3.5, -8);
    blade.cubicTo(-9, -18, -7, -28, 2, -31);
    blade.cubicTo(10, -33, 17, -27, 14, -20);
    blade.cubicTo(11, -13, 6, -10, 5, -6);
    blade.closeSubpath();
    p.setBrush(kSteel);
    p.setPen(outline(2.2));
    for (int k = 0; k < 5; ++k) {
        QTransform t;
        // QTransform applies the last call first: the blade is turned about the origin and then
        // moved to the centre. In the other order it would swing around the picture's corner.
        t.translate(50, 50);
        t.rotate(72.0 * k + 10);
        p.drawPath(t.map(blade));
    }
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    // The radius of 9.5 hides the blade roots, whose corners lie 8 to 9 units from the centre.
    p.drawEllipse(QPointF(50, 50), 9.5, 9.5);
    p.setBrush(kTeal);
    p.drawEllipse(QPointF(50, 50), 3.5, 3.5);
}

void drawVolt(QPainter& p) {
    p.setBrush(kFace);
    p.setPen(outline(4));
    p.drawEllipse(QPointF(50, 50), 42, 42);
    p.setPen(outline(2, kSteelLight));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(50, 50), 35, 35);
    // The outline runs down the left side and back up the right; drawPolygon closes it along the
    // top edge.
    const QPolygonF bolt({QPointF(57, 17), QPointF(32, 54), QPointF(47.5, 54), QPointF(42, 84),
                          QPointF(68, 45), QPointF(53, 45), QPointF(61, 17)});
    p.setBrush(kTeal);
    p.setPen(outline(3.5));
    p.drawPolygon(bolt);
}

void drawBatt(QPainter& p) {
    const double cx = 50, top = 41, bottom = 60, rx = 39, ry = 17;
    // Cell side: bottom half ellipse joined to the top ellipse.
    QPainterPath side;
    side.moveTo(cx - rx, top);
    side.lineTo(cx - rx, bottom);
    // Angles are in degrees, anticlockwise from three o'clock. This arc runs from the left through
    // the bottom to the right; the second one, with its negative sweep, returns along the front of
    // the top ellipse.
    side.arcTo(QRectF(cx - rx, bottom - ry, 2 * rx, 2 * ry), 180, 180);
    side.lineTo(cx + rx, top);
    side.arcTo(QRectF(cx - rx, top - ry, 2 * rx, 2 * ry), 0, -180);
    side.closeSubpath();
    p.setBrush(kSteel);
    p.setPen(outline(4));
    p.drawPath(side);
    // Top face with its raised rim and the plus sign.
    p.setBrush(kSteelLight);
    // Uses the same centre and radii as the upper arc of the side, so the two meet without a gap.
    // The side's pen is still set and draws the rim.
    p.drawEllipse(QPointF(cx, top), rx, ry);
    p.setBrush(kFace);
    p.setPen(outline(2, kMid));
    p.drawEllipse(QPointF(cx, top), rx - 9, ry - 5);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(cx - 9, top - 1.8, 18, 3.6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(cx - 1.8, top - 6.5, 3.6, 13), 1.5, 1.5);
    // Sheen on the side.
    p.setPen(outline(2.5, kSteelLight));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, unlike arcTo above, hence the factor 16. The sheen
    // spans 200 to 240 degrees, at the lower left.
    p.drawArc(QRectF(cx - rx + 7, bottom - ry + 4, 2 * rx - 14, 2 * ry - 6), 200 * 16, 40 * 16);
}

void drawHD(QPainter& p) {
    p.setBrush(kFace);
    p.setPen(outline(4));
    p.drawRoundedRect(QRectF(15, 5, 70, 90), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(kMid);
    for (QPointF c : {QPointF(22, 12), QPointF(78, 12), QPointF(22, 88), QPointF(78, 88)})
        p.drawEllipse(c, 2.6, 2.6);
    // Platter with a track ring and the spindle.
    p.setBrush(kSteelLight);
    p.setPen(outline(3));
    p.drawEllipse(QPointF(50, 41), 28, 28);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline(1.6, kSteel));
    p.drawEllipse(QPointF(50, 41), 19, 19);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(50, 41), 6.5, 6.5);
    p.setBrush(kFace);
    p.drawEllipse(QPointF(50, 41), 2.2, 2.2);
    // Head arm from its pivot over the platter.
    p.setPen(outline(5.5));
    // The free end lies about 14 units from the platter's centre, well on the platter. The pivot
    // is drawn afterwards and covers the other end.
    p.drawLine(QPointF(70, 77), QPointF(57, 53));
    p.setPen(Qt::NoPen);
    p.setBrush(kSteel);
    p.drawEllipse(QPointF(70, 77), 6.5, 6.5);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(70, 77), 2.5, 2.5);
    // Activity lamp.
    p.setBrush(kTeal);
    p.drawRoundedRect(QRectF(25, 76, 14, 4.5), 2, 2);
}

void drawTemp(QPainter& p) {
    const double cx = 42;
    QPainterPath glass;
    glass.addRoundedRect(QRectF(cx - 10, 6, 20, 66), 10, 10);
    glass.addEllipse(QPointF(cx, 78), 16, 16);
    // Merges the tube and the bulb into one contour. Without it the outline would also be stroked
    // where the two shapes overlap, across the inside of the glass.
    glass = glass.simplified();
    p.setBrush(kFace);
    p.setPen(outline(4));
    p.drawPath(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    p.drawEllipse(QPointF(cx, 78), 10, 10);
    // The column ends at the bulb's centre, so column and filling read as one shape.
    p.drawRoundedRect(QRectF(cx - 4, 30, 8, 48), 4, 4);
    // Scale.
    p.setPen(outline(3.2));
    // Long marks stand at 16, 28, 40 and 52; the short ones of the next loop fall halfway between
    // them, at 22, 34 and 46.
    for (int k = 0; k < 4; ++k) p.drawLine(QPointF(60, 16 + 12.0 * k), QPointF(72, 16 + 12.0 * k));
    p.setPen(outline(2.4, kMid));
    for (int k = 0; k < 3; ++k) p.drawLine(QPointF(60, 22 + 12.0 * k), QPointF(67, 22 + 12.0 * k));
}

// The UPS picture holds the charge label and the charge bar; `window` (in units) is kept plain
// so both stay readable. The battery block is built around it.
void drawAccu(QPainter& p, const QRectF& window) {
    const double pen = 3.6;
    // Only left, top and width are used here; the height follows from `bottom`. Widening by half a
    // pen on each side puts the inner edge of the outline exactly on the window's edge, so the
    // stroke does not run into it.
    const QRectF body(window.left() - pen / 2, 22, window.width() + pen, 0);
    const double bottom = window.bottom() + 12;
    const QRectF block(body.left(), body.top(), body.width(), bottom - body.top());
    // Terminals.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const double tw = 14;
    // The terminals reach from 13 to 25 and the block starts at 22, so the block drawn next covers
    // their feet.
    p.drawRoundedRect(QRectF(block.left() + block.width() * 0.18, 13, tw, 12), 2, 2);
    p.drawRoundedRect(QRectF(block.right() - block.width() * 0.18 - tw, 13, tw, 12), 2, 2);
    // Block: steel top band with the polarity marks, light base band.
    QPainterPath shape;
    shape.addRoundedRect(block, 4, 4);
    p.setBrush(kSteelLight);
    p.drawPath(shape);
    p.save();
    p.setClipPath(shape);
    p.setBrush(kSteel);
    // The band ends at the window's top edge, which keeps the steel colour out of the plain area.
    p.drawRect(QRectF(block.left(), block.top(), block.width(), window.top() - block.top()));
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(outline(pen));
    p.drawPath(shape);
    const double markY = (block.top() + window.top()) / 2;
    // The centres of the two terminals, from the same 0.18 inset as above. If the inset changes in
    // one place, it must change in the other, or the marks slip out from under their terminals.
    const double minusX = block.left() + block.width() * 0.18 + tw / 2;
    const double plusX = block.right() - block.width() * 0.18 - tw / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(kFace);
    p.drawRoundedRect(QRectF(minusX - 6, markY - 1.6, 12, 3.2), 1.2, 1.2);
    p.drawRoundedRect(QRectF(plusX - 6, markY - 1.6, 12, 3.2), 1.2, 1.2);
    p.drawRoundedRect(QRectF(plusX - 1.6, markY - 6, 3.2, 12), 1.2, 1.2);
    // Cell dividers in the base band.
    p.setPen(outline(2, kSteel));
    // Three dividers at the quarter points. The base band is 12 units high and 4 are left free at
    // each end, so the lines are 4 units long.
    for (int k = 1; k < 4; ++k) {
        const double x = block.left() + block.width() * k / 4.0;
        p.drawLine(QPointF(x, window.bottom() + 4), QPointF(x, bottom - 4));
    }
    // Mains bolt beside the block: the accumulator backs up the supply.
    const double bx = block.right() + 3;
    // The bolt gets what is left up to 2 units from the right edge: about 16 units in the large
    // layout and 11 in the small one. A window reaching too far right would make this width
    // negative.
    const double bw = 100 - bx - 2;
    const double by = block.top() + 6, bh = bottom - block.top() - 12;
    // The corners are fractions of the free width and height, so the bolt stretches with the space
    // that the window leaves.
    const QPolygonF bolt({QPointF(bx + bw * 0.58, by), QPointF(bx, by + bh * 0.58),
                          QPointF(bx + bw * 0.42, by + bh * 0.58), QPointF(bx + bw * 0.22, by + bh),
                          QPointF(bx + bw, by + bh * 0.38), QPointF(bx + bw * 0.58, by + bh * 0.38),
                          QPointF(bx + bw * 0.92, by)});
    p.setBrush(kTeal);
    p.setPen(outline(2.6));
    p.drawPolygon(bolt);
}

// Faded variant: luminance lifted towards white, same shapes and coverage.
QImage fade(const QImage& src) {
    // Needs plain, not premultiplied, colours; otherwise the brightness of a half-covered edge
    // pixel would come out too dark.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = row[x];
            const double luma = 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
            // Keeps 60 percent of the brightness and adds 102, so black becomes 102 and white
            // stays 255. The ink colour has a luminance of about 48 and becomes 131.
            const int g = static_cast<int>(std::lround(luma * 0.6 + 255 * 0.4));
            row[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
    return img;
}

// ---- message symbols --------------------------------------------------------------------------

void drawWarning(QPainter& p) {
    // With half of the 7-unit pen outside the corners, the triangle spans 2.5 to 97.5 and is not
    // cut off at the picture's sides.
    const QPolygonF tri({QPointF(50, 9), QPointF(94, 88), QPointF(6, 88)});
    p.setBrush(QColor(242, 182, 36));
    p.setPen(outline(7, QColor(70, 52, 16)));
    p.drawPolygon(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 32, 12));
    p.drawRoundedRect(QRectF(44.5, 33, 11, 32), 5, 5);
    p.drawEllipse(QPointF(50, 76), 6, 6);
}

void drawError(QPainter& p) {
    p.setBrush(QColor(206, 46, 46));
    p.setPen(outline(5, QColor(120, 20, 20)));
    p.drawEllipse(QPointF(50, 50), 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // One bar, centred on the origin and turned both ways, makes the cross.
    for (double a : {45.0, -45.0}) {
        QTransform t;
        t.translate(50, 50);
        t.rotate(a);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(-26, -6.5, 52, 13), 5, 5);
        p.drawPath(t.map(bar));
    }
}

void drawInfo(QPainter& p) {
    p.setBrush(QColor(40, 104, 178));
    p.setPen(outline(5, QColor(20, 56, 104)));
    p.drawEllipse(QPointF(50, 50), 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(50, 27), 8, 8);
    p.drawRoundedRect(QRectF(43, 41, 14, 37), 4, 4);
}

void drawMaintenance(QPainter& p) {
    p.setBrush(kTeal);
    p.setPen(outline(5, QColor(14, 86, 80)));
    p.drawEllipse(QPointF(50, 50), 44, 44);
    // Open-end wrench, drawn upright and turned to the diagonal.
    QPainterPath head;
    head.addEllipse(QPointF(0, -20), 15, 15);
    QPainterPath handle;
    handle.addRoundedRect(QRectF(-6.5, -18, 13, 50), 6, 6);
    QPainterPath jaw;
    jaw.addRect(QRectF(-5.5, -40, 11, 20));
    // The jaw is cut out of the joined shape, so the disc behind it shows through the gap. It ends
    // at the centre of the head and does not reach the handle.
    QPainterPath wrench = head.united(handle).subtracted(jaw);
    QTransform t;
    t.translate(50, 52);
    // Positive angles turn clockwise on screen, which points the head to the upper right.
    t.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(t.map(wrench));
}

// ---- background -------------------------------------------------------------------------------

struct Style {
    double s;  // scale from the large layout
    // The minimum of 1 keeps thin lines and gaps from vanishing in the small layout, so even px(0)
    // gives 1. At s = 0.625, px(22) is 13.75 rounded to 14.
    int px(double v) const { return std::max(1, static_cast<int>(std::lround(v * s))); }
};

// The smallest text drawn: the small layout's notes would otherwise be 7 to 8 pixels high.
constexpr int kMinTextPixels = 10;

// Sizes are in pixels, so the result does not depend on the screen's resolution. A 12-pixel note
// scaled by 0.625 would be 8 pixels high and is raised to 10.
QFont font(bool bold, double pixels) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(kMinTextPixels, static_cast<int>(std::lround(pixels))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void card(QPainter& p, const QRect& r, const Style& st) {
    p.setPen(QPen(kBorder, 1));
    p.setBrush(kCard);
    // The half-pixel inset centres the one-pixel pen on the outermost pixels of `r`, so the
    // straight edges stay sharp and inside the card.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), st.px(5), st.px(5));
}

// Caption with a short teal accent bar in front, top-left at (x, y), `h` pixels tall.
void caption(QPainter& p, int x, int y, int h, const QString& text, const Style& st,
             const QColor& colour = kCaption) {
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    // The bar leaves about a sixth of the height free above and below: for h = 26 it starts 4
    // pixels down and is 18 high.
    p.drawRect(QRect(x, y + h / 6, st.px(4), h - h / 3));
    p.setPen(colour);
    p.setFont(font(true, h * 0.62));
    p.drawText(QRect(x + st.px(10), y, st.px(400), h), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// The scroll bar as the panel shows it while the list fits on one page: its frame, the groove
// and the two arrow buttons, greyed, with no thumb; the same colours the bar paints itself.
void emptyTrack(QPainter& p, const QRect& bar, int frame) {
    // The frame is what remains of this fill once the inner area is painted over it.
    p.fillRect(bar, QColor(64, 64, 64));
    const QRect inner = bar.adjusted(frame, frame, -frame, -frame);
    p.fillRect(inner, QColor(206, 212, 218));
    const int button = std::min(inner.width(), 14);  // the style's button length
    for (bool up : {true, false}) {
        // QRect::bottom() is the last row inside the rectangle, so the 1 is added before the
        // button's length is taken off.
        const QRect r(inner.left(), up ? inner.top() : inner.bottom() + 1 - button, inner.width(),
                      button);
        p.fillRect(r, QColor(178, 188, 198));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(140, 150, 160));
        const double half = std::max(2.0, std::min(r.width() * 0.3, r.height() * 0.4));
        const QPointF c = QRectF(r).center();
        // The sign turns the arrow: the base lies at c.y() - dy and the tip at c.y() + dy, so a
        // negative dy points up.
        const double dy = up ? -half / 2 : half / 2;
        p.drawPolygon(QPolygonF({QPointF(c.x() - half, c.y() - dy),
                                 QPointF(c.x() + half, c.y() - dy), QPointF(c.x(), c.y() + dy)}));
    }
}

// A name in bold with a note below it, left-aligned at x, centred as a pair on `midY`.
void keyText(QPainter& p, int x, int midY, int right, const char* name, const char* note,
             const Style& st) {
    const int nameH = st.px(19), noteH = st.px(17);
    // Both heights are rounded before the sum is halved, so the pair stays centred: 19 and 17 put
    // the top 18 pixels above midY in the large layout.
    const int top = midY - (nameH + noteH) / 2;
    p.setPen(kCaption);
    p.setFont(font(true, 14 * st.s));
    p.drawText(QRect(x, top, right - x, nameH), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(name));
    p.setPen(kSubtle);
    p.setFont(font(false, 12 * st.s));
    p.drawText(QRect(x, top + nameH, right - x, noteH), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(note));
}

}  // namespace

// Rectangles are in panel pixels, except chargeText and chargeBar. background(), statusPicture()
// and messageSymbol() all take their places from here, so a moved field moves its frame and its
// card too.
Layout largeLayout() {
    Layout l;
    l.width = 1280;
    l.height = 765;
    l.cabinet = QRect(8, 8, 105, 105);
    // A step of 111 leaves 6 pixels between the 105-pixel fields.
    for (int k = 0; k < 5; ++k) l.status[k] = QRect(175 + 111 * k, 298, 105, 105);
    l.ups = QRect(987, 127, 105, 105);
    // Measured from the UPS picture's own top left corner: statusPicture() keeps this area plain
    // inside that picture.
    l.chargeText = QRect(7, 43, 73, 24);
    l.chargeBar = QRect(8, 69, 70, 6);
    for (int k = 0; k < 8; ++k) {
        // The last two rows start at 689 and 727, level with the two version lines on the right.
        l.messageText[k] = QRect(42, 461 + 38 * k, 830, 33);
        l.messageSymbol[k] = QRect(5, 461 + 38 * k, 33, 33);
    }
    l.version[0] = QRect(951, 689, 322, 33);
    l.version[1] = QRect(951, 727, 322, 33);
    l.scrollBar = QRect(885, 458, 54, 305);
    // Matches the side of the square status and UPS fields above.
    l.pictureSize = 105;
    l.symbolSize = 33;
    l.symbolInk = 33;
    return l;
}

Layout smallLayout() {
    // Design twips scaled by 0.625 / 0.5859375 and floored to whole pixels; the status pictures
    // 3 to 6 follow picture 2 at 68-pixel steps, the message rows stand 23 pixels apart.
    Layout l;
    l.width = 800;
    l.height = 448;
    // The fields are 65 wide but only 61 high; the square pictures take the smaller side.
    l.cabinet = QRect(5, 4, 65, 61);
    for (int k = 0; k < 5; ++k) l.status[k] = QRect(109 + 68 * k, 174, 65, 61);
    l.ups = QRect(616, 74, 65, 61);
    l.chargeText = QRect(4, 25, 45, 14);
    l.chargeBar = QRect(6, 40, 41, 4);
    for (int k = 0; k < 8; ++k) {
        l.messageText[k] = QRect(26, 267 + 23 * k, 518, 19);
        l.messageSymbol[k] = QRect(3, 267 + 23 * k, 20, 19);
    }
    l.version[0] = QRect(594, 405, 201, 19);
    l.version[1] = QRect(594, 428, 201, 19);
    l.scrollBar = QRect(553, 266, 33, 181);
    l.pictureSize = 61;
    l.symbolSize = 20;
    // One less than symbolSize, because the symbol fields are 20 wide but only 19 high.
    // messageSymbol() draws the round shapes at this size and does not squeeze them.
    l.symbolInk = 19;
    return l;
}

// There is no default case, so compilers can warn about an Item that is not handled. A value
// outside the enum gives an empty string.
QString itemStem(Item item) {
    switch (item) {
        case Item::Cab:
            return QStringLiteral("Cab");
        case Item::Fan:
            return QStringLiteral("Fan");
        case Item::Volt:
            return QStringLiteral("Volt");
        case Item::Batt:
            return QStringLiteral("Batt");
        case Item::HD:
            return QStringLiteral("HD");
        case Item::Temp:
            return QStringLiteral("Temp");
        case Item::Accu:
            return QStringLiteral("Accu");
    }
    return {};
}

// Draws in units, then fades if asked, then clears the label area of the UPS picture. The order
// matters, as the later steps work on finished pixels.
QImage statusPicture(Item item, const Layout& layout, bool grey) {
    const int size = layout.pictureSize;
    QImage img = canvas(size, size);
    // Plain area for the charge label and bar, with a pixel of air around them.
    const QRect plain = layout.chargeText.united(layout.chargeBar).adjusted(-1, -1, 1, 1);
    {
        // The painter lives in its own block so that it has finished with img before fade() reads
        // it and the result is assigned to it.
        QPainter p(&img);
        prepare(p, size);
        switch (item) {
            case Item::Cab:
                drawCabinet(p);
                break;
            case Item::Fan:
                drawFan(p);
                break;
            case Item::Volt:
                drawVolt(p);
                break;
            case Item::Batt:
                drawBatt(p);
                break;
            case Item::HD:
                drawHD(p);
                break;
            case Item::Temp:
                drawTemp(p);
                break;
            case Item::Accu: {
                // Converts pixels to the drawing's units. In the large layout the plain area of
                // (6, 42) and 75 x 34 pixels becomes about (5.7, 40) and 71.4 x 32.4 units.
                const double u = 100.0 / size;
                drawAccu(
                    p, QRectF(plain.x() * u, plain.y() * u, plain.width() * u, plain.height() * u));
                break;
            }
        }
    }
    // Must come before the fill below: fading would lift the field grey from 192 to 217, and the
    // label would stand out as a darker patch.
    if (grey) img = fade(img);
    if (item == Item::Accu) {
        // The label's own background colour, so label and bar sit on one calm face.
        QPainter p(&img);
        // Source mode replaces the pixels and their alpha instead of blending over them. This new
        // painter is not scaled, so `plain` is used in pixels.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(plain, kField);
    }
    return img;
}

// Numbers 1 to 3 select warning, error and information; any other number gives the maintenance
// symbol.
QImage messageSymbol(int n, const Layout& layout) {
    const int size = layout.symbolSize;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double ink = layout.symbolInk;
    // Centres the drawing across and keeps it at the top: with size 20 and ink 19 it moves right
    // by half a pixel and the last row stays empty. It comes before the scale, so the shift is in
    // pixels.
    p.translate((size - ink) / 2.0, 0);
    p.scale(ink / 100.0, ink / 100.0);
    switch (n) {
        case 1:
            drawWarning(p);
            break;
        case 2:
            drawError(p);
            break;
        case 3:
            drawInfo(p);
            break;
        default:
            drawMaintenance(p);
            break;
    }
    return img;
}

// The panel's background, drawn top to bottom in one function: each band and card stands on
// the grid of columns and gutters worked out at its start, and reads as the picture reads, from
// the header down; split up, every piece would take that grid as arguments again.
QImage background(const Layout& l) {
    // The small layout gives 800 / 1280 = 0.625 and the large one 1.
    const Style st{l.width / 1280.0};
    QImage img(l.width, l.height, QImage::Format_RGB32);
    img.fill(kBase);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const bool small = l.width < 1280;

    // The grid every card sits on: two columns (the message list with its scroll bar on the
    // left, the version lines on the right) with the same gutter between cards everywhere, and
    // the bottom cards running to the last row of the panel.
    const int gutter = small ? 4 : 6;
    // right() is the last column inside a rectangle. The large layout gives leftR = 938 + 2 = 940
    // and rightL = 951 - 4 = 947, which leaves 6 free columns; the small one gives 586 and 591,
    // which leaves 4. Both match `gutter`, so a change to these offsets changes the gap between
    // the columns.
    const int leftL = 1, leftR = l.scrollBar.right() + st.px(2);
    const int rightL = l.version[0].left() - st.px(4), rightR = l.width - 2;
    const int bottom = l.height - 1;
    // Both corners belong to the rectangle. A card that ends at y - gutter - 1 therefore leaves
    // exactly `gutter` free rows before one that starts at y.
    auto span = [](int left, int top, int right, int bot) {
        return QRect(QPoint(left, top), QPoint(right, bot));
    };

    // Header band: cabinet tile, title.
    const int headerH = l.cabinet.bottom() + 1 + l.cabinet.top();
    // The height repeats the tile's top margin below it: 8 + 105 + 8 = 121 rows in the large
    // layout.
    p.fillRect(QRect(0, 0, l.width, headerH), kHeader);
    p.fillRect(QRect(0, headerH - st.px(3), l.width, st.px(3)), kTeal);
    p.setPen(QPen(QColor(96, 114, 132), 1));
    p.setBrush(Qt::NoBrush);
    // The frame runs outside the cabinet's rectangle, where a picture placed there does not cover
    // it, and the half pixels keep its lines sharp.
    p.drawRect(QRectF(l.cabinet).adjusted(-2.5, -2.5, 1.5, 1.5));
    const int tx = l.cabinet.right() + 1 + st.px(22);
    p.setPen(kHeaderTitle);
    p.setFont(font(true, 30 * st.s));
    // The title sits at the bottom of the upper half and the subtitle at the top of the lower
    // half, so the two stay together at either size.
    p.drawText(QRect(tx, l.cabinet.top(), st.px(600), l.cabinet.height() / 2 + st.px(4)),
               Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Ver2 Diagnostics"));
    p.setPen(kHeaderNote);
    p.setFont(font(false, 16 * st.s));
    p.drawText(QRect(tx, l.cabinet.center().y() + st.px(10), st.px(600), st.px(30)),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Control cabinet and industrial PC"));

    // Rows of the grid: the band under the header (status colours | UPS), the PC status with
    // the message symbols beside it, the message list with the software card below the symbols.
    const QRect& first = l.status[0];
    const QRect& last = l.status[4];
    const int nameH = small ? 11 : st.px(20);
    const int listCaptionH = std::max(12, st.px(22));
    // Leaves room for the caption above the rows: 458 - 22 - 2 = 434 in the large layout.
    const int listTop = l.scrollBar.top() - listCaptionH - 2;
    const int pcTop = first.top() - st.px(12);
    // The card ends below the picture names unless that would eat into the gap above the list. The
    // large layout takes the names' limit, 426 against 427; the small one takes the list's limit,
    // 245 against 248.
    const int pcBottom = std::min(last.bottom() + 1 + nameH + st.px(3), listTop - gutter - 1);
    // Works upwards from the PC card, so the band takes all the rows between the header and that
    // card.
    const int bandBottom = pcTop - gutter - 1;
    const int verCapH = std::max(12, st.px(22));
    const int verTop = l.version[0].top() - verCapH - st.px(4);

    // Status colours: what each field and picture means, with the real pictogram.
    const QRect keyCard = span(leftL, headerH, leftR, bandBottom);
    card(p, keyCard, st);
    const int capH = std::max(12, st.px(26));
    caption(p, keyCard.left() + st.px(12), keyCard.top() + st.px(6), capH,
            QStringLiteral("Status colours"), st);
    // One entry of the legend: the field's colour, whether its glyph is drawn faded, and the two
    // lines of text beside it.
    struct Key {
        QColor field;
        bool grey;
        const char* name;
        const char* note;
    };
    // The small layout's notes are shorter, so they keep a legible size in their columns.
    const Key keys[] = {{kField, false, "OK", small ? "colour on grey" : "colour picture on grey"},
                        {QColor(255, 255, 0), false, "Warning", "yellow field"},
                        {QColor(255, 0, 0), false, "Fault", "red field"},
                        {kField, true, "Not monitored",
                         small ? "no data, or too old" : "no source, or data too old"}};
    // Keys centred in the space under the caption: a field with a small device glyph on it.
    const int sw = st.px(44);
    // Four equal columns after the side margins: (940 - 24) / 4 = 229 pixels in the large layout.
    const int keyW = (keyCard.width() - st.px(24)) / 4;
    // What the fields are, under the caption.
    p.setPen(kSubtle);
    p.setFont(font(false, 13 * st.s));
    p.drawText(QRect(keyCard.left() + st.px(22), keyCard.top() + st.px(6) + capH,
                     keyCard.width() - st.px(34), st.px(20)),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Each item is a picture on a field that shows its state, brought up "
                              "to date from the diagnostics service."));
    const int below = keyCard.top() + st.px(6) + capH + st.px(20);
    // Centres the fields in what is left under the note. In the large layout that space runs from
    // 173 to 279, so a 44-pixel field starts at 173 + 31 = 204.
    const int keyY = below + (keyCard.bottom() - below - sw) / 2;
    for (int k = 0; k < 4; ++k) {
        const int x = keyCard.left() + st.px(18) + keyW * k;
        p.setPen(QPen(kBorder, 1));
        p.setBrush(keys[k].field);
        p.drawRect(QRectF(x + 0.5, keyY + 0.5, sw - 1, sw - 1));
        const bool faded = keys[k].grey;
        p.setPen(QPen(faded ? QColor(150, 150, 150) : kInk, std::max(1.0, 2.5 * st.s)));
        p.setBrush(faded ? QColor(236, 236, 236) : kSteelLight);
        // The glyph is sized in fractions of the field: 0.22 on each side and 0.56 between them
        // add up to 1, so it stays centred at any scale.
        p.drawRoundedRect(QRectF(x + sw * 0.22, keyY + sw * 0.22, sw * 0.56, sw * 0.56), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(faded ? QColor(176, 176, 176) : kTeal);
        p.drawEllipse(QPointF(x + sw * 0.5, keyY + sw * 0.5), sw * 0.1, sw * 0.1);
        keyText(p, x + sw + st.px(10), keyY + sw / 2, x + keyW - st.px(4), keys[k].name,
                keys[k].note, st);
    }

    // UPS card, hanging from the header like the card beside it; the charge bar explained
    // under its picture.
    const QRect upsCard = span(rightL, headerH, rightR, bandBottom);
    card(p, upsCard, st);
    p.setPen(QPen(QColor(168, 176, 184), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(l.ups).adjusted(-1.5, -1.5, 0.5, 0.5));
    const int ux = l.ups.right() + 1 + st.px(14);
    caption(p, ux, l.ups.top() + st.px(6), capH, QStringLiteral("UPS"), st);
    p.setPen(kSubtle);
    p.setFont(font(false, 13 * st.s));
    p.drawText(QRect(ux + st.px(10), l.ups.top() + st.px(6) + capH + st.px(4),
                     upsCard.right() - st.px(8) - (ux + st.px(10)), st.px(60)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Accumulator and state of charge"));
    {
        // Halfway between the picture's lower edge and the card's: 232 + 24 = 256 in the large
        // layout.
        const int y = l.ups.bottom() + 1 + (upsCard.bottom() - l.ups.bottom()) / 2;
        const QRect bar(l.ups.left() + st.px(8), y - st.px(3), st.px(70), std::max(3, st.px(6)));
        p.fillRect(bar, Qt::white);
        // Multiplied before dividing, as 3 / 5 alone would be 0 in integers. A 70-pixel bar gets
        // 42 green pixels.
        p.fillRect(QRect(bar.topLeft(), QSize(bar.width() * 3 / 5, bar.height())),
                   QColor(0, 128, 0));
        p.setPen(QPen(kBorder, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(bar).adjusted(-0.5, -0.5, 0.5, 0.5));
        p.setPen(kSubtle);
        p.setFont(font(false, 12 * st.s));
        const int textX = bar.right() + 1 + st.px(10);
        p.drawText(QRect(textX, y - st.px(10), upsCard.right() - st.px(6) - textX, st.px(20)),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("charge: the green part"));
    }

    // PC status card: the five status pictures with their names, caption on the left.
    const QRect pcCard = span(leftL, pcTop, leftR, pcBottom);
    card(p, pcCard, st);
    caption(p, pcCard.left() + st.px(12), first.top(), capH, QStringLiteral("PC status"), st);
    p.setPen(kSubtle);
    p.setFont(font(false, 13 * st.s));
    // The text wraps in the space left of the first picture. In the large layout it is 144 pixels
    // wide from 23 and stops 8 pixels short of the picture at 175.
    p.drawText(QRect(pcCard.left() + st.px(22), first.top() + capH + st.px(4),
                     first.left() - pcCard.left() - st.px(30), st.px(60)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Monitored by the diagnostics service"));
    // In the order of l.status. The shorter names are for the small layout, where a name has only
    // 71 pixels.
    const char* names[] = {"Fans", "Voltage", small ? "CMOS" : "CMOS battery", "Hard disk",
                           small ? "Temp." : "Temperature"};
    p.setFont(font(true, 12.5 * st.s));
    for (int k = 0; k < 5; ++k) {
        const QRect& b = l.status[k];
        p.setPen(QPen(QColor(168, 176, 184), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(b).adjusted(-1.5, -1.5, 0.5, 0.5));
        p.setPen(kCaption);
        p.drawText(QRect(b.left() - st.px(4), b.bottom() + 2, b.width() + st.px(8), nameH),
                   Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(names[k]));
    }
    // The rest of the PC card's row, right of the pictures: what the operator does about it.
    p.setPen(kSubtle);
    p.setFont(font(false, 13 * st.s));
    // Takes the width that remains between the last picture and the card's edge, so it shrinks if
    // the pictures move right.
    p.drawText(QRect(last.right() + 1 + st.px(22), first.top() + st.px(4),
                     pcCard.right() - st.px(12) - (last.right() + 1 + st.px(22)),
                     last.height() - st.px(8)),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
               QStringLiteral("A yellow or red field has a message below that says what is "
                              "wrong and what to check."));

    // Message symbols, beside the PC status and down to the software card.
    const QRect symCard = span(rightL, pcTop, rightR, verTop - gutter - 1);
    card(p, symCard, st);
    caption(p, symCard.left() + st.px(12), symCard.top() + st.px(6), capH,
            QStringLiteral("Message symbols"), st);
    // In the order of the switch below, which is also that of messageSymbol() counted from 0.
    // Reordering one without the other would put a name beside the wrong symbol.
    const char* symbolNames[][2] = {{"Warning", "an item is near its limit"},
                                    {"Error", "an item has failed"},
                                    {"Information", "a change worth knowing"},
                                    {"Maintenance", "service or replacement due"}};
    const int footH = 2 * st.px(18) + st.px(8);
    const int symTop = symCard.top() + st.px(6) + capH + st.px(4);
    // Shares the height above the foot note among four rows: (656 - 44 - 322) / 4 = 72 in the
    // large layout. The remainder of the division, at most 3 pixels, stays free at the bottom.
    const int symStep = (symCard.bottom() - footH - symTop) / 4;
    const int symSize = l.symbolSize;
    for (int k = 0; k < 4; ++k) {
        const int mid = symTop + symStep * k + symStep / 2;
        const int x = symCard.left() + st.px(18);
        // The symbol functions draw in a 100-unit square, so each row gets its own shift and
        // scale. Without the restore they would pile up and distort the text and the rows after
        // it.
        p.save();
        p.translate(x, mid - symSize / 2.0);
        p.scale(symSize / 100.0, symSize / 100.0);
        switch (k) {
            case 0:
                drawWarning(p);
                break;
            case 1:
                drawError(p);
                break;
            case 2:
                drawInfo(p);
                break;
            default:
                drawMaintenance(p);
                break;
        }
        p.restore();
        keyText(p, x + symSize + st.px(12), mid, symCard.right() - st.px(6), symbolNames[k][0],
                symbolNames[k][1], st);
    }
    p.setPen(QPen(QColor(196, 204, 212), 1));
    const int footTop = symCard.bottom() - footH;
    // The half pixel puts the line on one row of pixels instead of smearing it over two.
    p.drawLine(QPointF(symCard.left() + st.px(12), footTop + 0.5),
               QPointF(symCard.right() - st.px(12), footTop + 0.5));
    p.setPen(kSubtle);
    p.setFont(font(false, 12 * st.s));
    p.drawText(QRect(symCard.left() + st.px(18), footTop + st.px(4), symCard.width() - st.px(24),
                     footH - st.px(8)),
               Qt::AlignLeft | Qt::AlignVCenter,
               small ? QStringLiteral("Newest and most severe first.\nScroll: wheel, drag, keys.")
                     : QStringLiteral("Newest and most severe first.\nScroll: wheel, drag, or Tab "
                                      "and the arrow keys."));

    // Message list, down to the bottom edge, with the scroll bar's track.
    const QRect listCard = span(leftL, listTop, leftR, bottom);
    card(p, listCard, st);
    caption(p, listCard.left() + st.px(10), listCard.top() + 1, listCaptionH,
            QStringLiteral("Messages"), st);
    // Covers the symbols and texts of all rows, with the same top and height as the scroll bar,
    // and stops a small gap before it.
    const QRect rows(listCard.left() + 2, l.scrollBar.top(),
                     l.scrollBar.left() - st.px(6) - (listCard.left() + 2), l.scrollBar.height());
    p.fillRect(rows, kField);
    p.setPen(QPen(QColor(172, 172, 172), 1));
    for (int k = 0; k < 7; ++k) {
        // The separator lies midway in the gap between two rows: row 0 ends before 494 and row 1
        // starts at 499, which gives 496. Reading k + 1 is why the loop stops after seven.
        const int y = (l.messageText[k].bottom() + 1 + l.messageText[k + 1].top()) / 2;
        p.drawLine(QPointF(rows.left() + 2, y + 0.5), QPointF(rows.right() - 2, y + 0.5));
    }
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rows).adjusted(-0.5, -0.5, 0.5, 0.5));
    // Where the bar is hidden (eight messages or fewer) its empty track shows.
    p.setRenderHint(QPainter::Antialiasing, false);
    emptyTrack(p, l.scrollBar, small ? 1 : 2);
    // Switched on again for the rounded corners of the last card.
    p.setRenderHint(QPainter::Antialiasing, true);

    // Software card, below the message symbols, down to the bottom edge.
    const QRect verCard = span(rightL, verTop, rightR, bottom);
    card(p, verCard, st);
    caption(p, verCard.left() + st.px(8), verCard.top() + 1, verCapH, QStringLiteral("Software"),
            st);
    return img;
}

// Stops at the first font that cannot be loaded and returns the reason, or an empty string on
// success. font() asks for the family by name, and Qt silently picks another one when it is not
// there, which would change the text widths.
QString loadFonts() {
    for (const char* file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            return QStringLiteral("cannot load the font %1 (package fonts-dejavu-core)")
                .arg(QString::fromLatin1(file));
    }
    return {};
}

// Text and background pairs as background() uses them. The list is kept by hand, so a colour
// swapped in the drawing code has to be swapped here too.
std::vector<TextColour> textColours() {
    return {{"title on the header band", kHeaderTitle, kHeader},
            {"subtitle on the header band", kHeaderNote, kHeader},
            {"captions and names on the cards", kCaption, kCard},
            {"legend notes on the cards", kSubtle, kCard}};
}

// font() raises every smaller size to this value, so it is the lower limit for all text in the
// background.
int smallestTextPixels() {
    return kMinTextPixels;
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The order of the arguments does not matter, and alpha is ignored.
double contrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve first, because luminance is a weighted sum of linear light and not
        // of the stored values.
        auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace picgen
