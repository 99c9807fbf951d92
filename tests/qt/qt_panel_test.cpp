// SPDX-License-Identifier: Apache-2.0
// The whole panel on the Qt backend: what the screenshot shows for a given state, what a
// refresh repaints, and that it agrees with the headless backend element for element.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <cmath>
#include <map>

#include "panel/Ver2.h"
#include "tests/qt/BoxCloser.h"
#include "tests/qt/QtPanelFixture.h"
#include "tests/qt/QtTestFiles.h"

namespace ver2::test {
namespace {

// One screen size and the panel size expected on it. GoogleTest finds PrintTo by argument lookup,
// so a failing case is reported as "large" or "small" and not as raw bytes.
struct Layout {
    const char* name;
    QSize screen, panel;
    friend void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }
};
const Layout kLarge{"large", {1280, 1024}, {1280, 765}};
const Layout kSmall{"small", {800, 600}, {800, 448}};

class QtLayoutTest : public QtPanelTest, public ::testing::WithParamInterface<Layout> {
  protected:
    QtToolkit& kit() { return widget->toolkit(); }
    QRect rectOf(QtElement* e) { return e->pixelRect(); }
    // The UPS box's charge bar in panel pixels: its row and its full length.
    QRect barRect() {
        const auto& f = widget->panel().fields();
        const TwipsScale& s = kit().scale();
        const QPoint box = rectOf(kit().pictureBox(7)).topLeft();
        const int x = s.toPixelsX(f.BalkenX), y = s.toPixelsY(f.BalkenY);
        // Width and height are differences of two converted edges, not conversions of a length, so
        // rounding cannot move the right or lower edge away from where the scale puts it.
        return QRect(box.x() + x, box.y() + y, s.toPixelsX(f.BalkenX + f.BalkenBreite) - x,
                     s.toPixelsY(f.BalkenY + f.BalkenHoehe) - y);
    }
    // Counts along the bar's middle row, but over twice its length: a fill that runs past the
    // right end adds to the count and fails the comparison instead of going unseen.
    int greenPixelsOnBar(const QImage& img) {
        const QRect bar = barRect();
        int n = 0;
        for (int x = bar.left(); x < bar.left() + 2 * bar.width(); ++x)
            n += QColor(img.pixel(x, bar.center().y())) == QColor(0, 128, 0);
        return n;
    }
};

TEST_P(QtLayoutTest, ScreenshotHasTheLayoutSizeAndShowsEveryStatusAsFieldAndPicture) {
    ProjectVer2Widget& w = makePanel(GetParam().screen);
    writeValues({.fans = 4, .voltage = 2, .cmos = 1, .disk = 3, .temp = -1, .messages = {}});
    start(w, 2);
    const QImage img = shot(w);
    ASSERT_EQ(img.size(), GetParam().panel);

    struct Expect {
        int item;
        QColor field, picture;
    };
    // Field and picture vary independently: items 2 and 4 share a light grey field and differ in
    // the picture, so both colours need checking.
    const Expect expected[] = {
        {1, Qt::yellow, kColourPicture}, {2, kLightGrey, kGreyPicture},
        {3, Qt::yellow, kColourPicture}, {4, kLightGrey, kColourPicture},
        {5, Qt::red, kColourPicture},    {6, kLightGrey, kGreyPicture},
    };
    for (const Expect& e : expected) {
        const QRect r = rectOf(kit().pictureBox(e.item));
        EXPECT_EQ(QColor(img.pixel(r.topLeft() + QPoint(2, 2))), e.field) << "DiagPic " << e.item;
        EXPECT_EQ(QColor(img.pixel(r.bottomRight() - QPoint(2, 2))), e.field) << e.item;
        EXPECT_EQ(QColor(img.pixel(r.topLeft() + QPoint(kPictureMargin + 2, kPictureMargin + 2))),
                  e.picture)
            << "DiagPic " << e.item;
    }
    EXPECT_EQ(QColor(img.pixel(img.width() - 5, 5)), kBackground);
    EXPECT_TRUE(reports.take().empty());
}

TEST_P(QtLayoutTest, ChargeBarIsGreenInProportionToTheChargeAndOutlivesAPictureChange) {
    ProjectVer2Widget& w = makePanel(GetParam().screen);
    const auto& f = w.panel().fields();
    writeValues({.ups = 2, .charge = 50, .messages = {}});
    start(w);
    for (int charge : {50, 33, 100, 0}) {
        writeValues({.ups = 2, .charge = charge, .messages = {}});
        refresh(w);
        const TwipsScale& s = kit().scale();
        // Rounded down in the field's own units before the conversion, then measured between two
        // converted edges as in barRect. At 0 % both edges coincide and no green pixel is
        // expected.
        const float filled = std::floor(charge * f.BalkenBreite / 100);
        const int green = s.toPixelsX(f.BalkenX + filled) - s.toPixelsX(f.BalkenX);
        const QImage img = shot(w);
        EXPECT_EQ(greenPixelsOnBar(img), green) << charge << " %";
        const QRect bar = barRect();
        EXPECT_EQ(QColor(img.pixel(bar.right(), bar.center().y())),
                  charge == 100 ? QColor(0, 128, 0) : QColor(Qt::white))
            << charge;
        QtLabel* label = kit().label("BatterieProz", 0);
        EXPECT_EQ(label->caption, std::to_string(charge) + " %");
        // The charge label is placed inside picture box 7, so its rectangle has to be moved by the
        // box's corner before it fits the screenshot.
        QRect text = rectOf(label).translated(rectOf(kit().pictureBox(7)).topLeft());
        EXPECT_GT(pixelsUnlike(img, text, kLightGrey), 20) << "the charge text has glyphs";
    }
    // The UPS turns grey (a new picture) and its charge text hides; the bar stays drawn.
    writeValues({.ups = 4, .charge = 60, .messages = {}});
    refresh(w);
    const QImage img = shot(w);
    EXPECT_FALSE(kit().label("BatterieProz", 0)->visible);
    EXPECT_EQ(QColor(img.pixel(rectOf(kit().pictureBox(7)).center())), kGreyPicture);
    // The centre is at half length, which a 60 % fill would have painted green. White therefore
    // shows both that the bar is still drawn over the grey picture and that the charge of 60 is
    // not.
    EXPECT_EQ(QColor(img.pixel(barRect().center())), QColor(Qt::white)) << "0 % bar still there";
}

TEST_P(QtLayoutTest, RowsWithoutAMessageAreEmptyAndMessageTextsHaveGlyphs) {
    ProjectVer2Widget& w = makePanel(GetParam().screen);
    writeValues({.messages = {"1Fan 1 stopped", "2Voltage 5 V low", "3Disk almost full"}});
    start(w);
    const QImage img = shot(w);
    for (int row = 1; row <= 8; ++row) {
        const QRect text = rectOf(kit().label("InfoText", row));
        const QRect symbol = rectOf(kit().image("InfoSym", row));
        if (row <= 3) {
            EXPECT_GT(pixelsUnlike(img, text, kLightGrey), 100) << "row " << row;
            EXPECT_EQ(QColor(img.pixel(symbol.center())), kSymbol) << "row " << row;
        } else {
            EXPECT_EQ(pixelsUnlike(img, text, kBackground), 0) << "row " << row;
            EXPECT_EQ(pixelsUnlike(img, symbol, kBackground), 0) << "row " << row;
        }
    }
    // The last message written comes first, and its leading digit is not part of the caption:
    // "3Disk almost full" becomes "Disk almost full" in row 1.
    EXPECT_EQ(kit().label("InfoText", 1)->caption, "Disk almost full");
    EXPECT_EQ(pixelsUnlike(img, rectOf(kit().scrollBar), kBackground), 0) << "no scrolling needed";
}

INSTANTIATE_TEST_SUITE_P(Layouts, QtLayoutTest, ::testing::Values(kLarge, kSmall),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the paint events of every widget below the panel.
class PaintCounter : public QObject {
  public:
    // findChildren searches recursively but just once: a widget created after this constructor is
    // not counted.
    explicit PaintCounter(QWidget& root) {
        root.installEventFilter(this);
        for (QWidget* w : root.findChildren<QWidget*>()) w->installEventFilter(this);
    }
    // Paint requests are posted, so pending events must be processed before the counts are read.
    // The exchange leaves an empty map, and the next call reports just what was painted since this
    // one.
    std::map<QObject*, int> take() {
        QCoreApplication::processEvents();
        return std::exchange(counts_, {});
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++counts_[o];
        // False lets the event go on to its widget; true would swallow the paint.
        return false;
    }

  private:
    std::map<QObject*, int> counts_;
};

TEST_F(QtPanelTest, ARefreshRepaintsOnlyTheElementsWhoseStateChanged) {
    ProjectVer2Widget& w = makePanel();
    Values v{.messages = {"1Fan 1 stopped", "2Voltage low"}};
    writeValues(v);
    PaintCounter paints(w);
    w.show();
    start(w);
    // This take also discards the paints of the first showing, which would otherwise be counted
    // against the refresh below.
    ASSERT_GE(paints.take().size(), 10u) << "the first showing paints the shown elements";

    refresh(w);
    EXPECT_TRUE(paints.take().empty()) << "nothing changed, nothing painted";

    v.voltage = 2;
    writeValues(v);
    refresh(w);
    auto painted = paints.take();
    // The panel widget itself is watched too, so a count of 1 also rules out a repaint of the area
    // around the box.
    EXPECT_EQ(painted.size(), 1u);
    EXPECT_TRUE(painted.count(w.toolkit().pictureBox(3)->widget()));

    v.messages[1] = "2Voltage very low";  // the newest message shows in row 1
    writeValues(v);
    refresh(w);
    painted = paints.take();
    EXPECT_EQ(painted.size(), 1u);
    EXPECT_TRUE(painted.count(w.toolkit().label("InfoText", 1)->widget()));
}

TEST_F(QtPanelTest, AScrollMoveDuringAnOpenReportIsServedAfterTheBoxIsClosed) {
    ProjectVer2Widget w(nullptr, {nullptr, QSize(1280, 1024)});  // reports in real modal boxes
    std::vector<std::string> messages;
    // Twelve messages over eight rows make the list scrollable. With the newest first, position p
    // puts message 12 - p + 1 in row 1.
    for (int n = 1; n <= 12; ++n) messages.push_back("3Message " + std::to_string(n));
    writeValues({.messages = messages});
    start(w);
    QtLabel* row1 = w.toolkit().label("InfoText", 1);
    ASSERT_EQ(row1->caption, "Message 12");

    std::string row1DuringBox;
    // Must exist before setBildShow, which does not return until the box is closed; the action
    // runs while the box is open.
    BoxCloser closer({[&] {
        w.toolkit().scrollBar->slider()->setValue(3);  // the operator drags the thumb
        row1DuringBox = row1->caption;
    }});
    std::filesystem::remove(base.path() / "Kastrel/KastrelVer2_1280.bmp");
    w.setBildShow(true);
    ASSERT_EQ(closer.texts.size(), 1u);
    EXPECT_EQ(row1DuringBox, "Message 12") << "the rows did not change under the open box";
    // The held-back move has been served by the time setBildShow returns: position 3 gives 12 - 3
    // + 1 = 10.
    EXPECT_EQ(row1->caption, "Message 10");
}

}  // namespace
}  // namespace ver2::test
