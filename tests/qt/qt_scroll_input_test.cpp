// SPDX-License-Identifier: Apache-2.0
// The operator's ways of moving the message list besides the mouse on the bar: the keyboard on
// the focused bar, the wheel and a touch drag over the message rows. Each is a move of the
// scroll bar: kept within its range, one notification 9 per move, held back under a report box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <functional>

#include "app/GuiCommand.h"
#include "panel/Ver2.h"
#include "tests/qt/BoxCloser.h"
#include "tests/qt/QtPanelFixture.h"

namespace ver2::test {
namespace {

class ScrollInputTest : public QtPanelTest {
  protected:
    // A shown panel with `count` messages "Message 1".."Message N", the newest in row 1.
    // `realBoxes`: reports in modal boxes, as an operator sees them.
    ProjectVer2Widget& panelWith(int count, QSize screen = QSize(1280, 1024),
                                 bool realBoxes = false) {
        widget = std::make_unique<ProjectVer2Widget>(
            nullptr, ProjectVer2Widget::Options{realBoxes ? nullptr : &reports, screen});
        ProjectVer2Widget& w = *widget;
        moves = 0;
        std::vector<std::string> messages;
        for (int n = 1; n <= count; ++n) messages.push_back("3Message " + std::to_string(n));
        writeValues({.messages = messages});
        start(w);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Count what reaches the panel's notification, through the gate the widget set up.
        QtToolkit& kit = w.toolkit();
        kit.setDeliveryGate([this, gate = kit.deliveryGate()](std::function<void()> call) {
            ++moves;
            gate(std::move(call));
        });
        return w;
    }
    QScrollBar* bar() { return widget->toolkit().scrollBar->slider(); }
    int position() {
        return std::get<int16_t>(widget->toolkit().scrollBar->getProperty(scrollbar::Position));
    }
    std::string row1() { return widget->toolkit().label("InfoText", 1)->caption; }
    QWidget* rowText(int r) { return widget->toolkit().label("InfoText", r)->widget(); }

    // A wheel turn of `notches` (positive: towards the user, down the list) over `target` at
    // `at` in its own pixels, as the window system delivers it to the widget under the pointer.
    static void wheel(QWidget* target, QPoint at, int notches) {
        QWheelEvent e(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(),
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        // Spontaneous, and past sendEvent (which would clear that), so that it travels up to
        // the parents as a real one does.
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(target, &e);
    }
    // A finger put down at `from` on the panel and moved straight up or down by `dy` pixels in
    // steps of a few pixels.
    void drag(QPoint from, int dy) {
        static QPointingDevice* screen = QTest::createTouchDevice();
        QTest::touchEvent(widget.get(), screen).press(0, from);
        const int step = dy > 0 ? 5 : -5;
        for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step)
            QTest::touchEvent(widget.get(), screen).move(0, from + QPoint(0, moved));
        QTest::touchEvent(widget.get(), screen).release(0, from + QPoint(0, dy));
        QCoreApplication::processEvents();
    }

    int moves = 0;
};

TEST_F(ScrollInputTest, TabGivesTheBarFocusAndItFollowsTheKeysWithinItsRange) {
    ProjectVer2Widget& w = panelWith(20);  // range 1..13
    QApplication::setActiveWindow(&w);
    bar()->clearFocus();
    QTest::keyClick(&w, Qt::Key_Tab);
    EXPECT_TRUE(bar()->hasFocus()) << "Tab reaches the scroll bar";

    struct Step {
        Qt::Key key;
        int position;  // afterwards
        int moves;     // notifications so far
    };
    const Step steps[] = {
        {Qt::Key_Up, 1, 0},  // already at the top: no move, no notification
        {Qt::Key_Down, 2, 1},      {Qt::Key_PageDown, 10, 2},
        {Qt::Key_PageDown, 13, 3}, {Qt::Key_PageDown, 13, 3},  // at the end: stays, no notification
        {Qt::Key_Up, 12, 4},       {Qt::Key_Home, 1, 5},
        {Qt::Key_End, 13, 6},      {Qt::Key_PageUp, 5, 7},
    };
    for (const Step& s : steps) {
        QTest::keyClick(QApplication::focusWidget(), s.key);
        EXPECT_EQ(position(), s.position) << QTest::toString(s.key);
        EXPECT_EQ(moves, s.moves) << QTest::toString(s.key);
        EXPECT_EQ(row1(), "Message " + std::to_string(20 - position() + 1))
            << "the rows follow the bar";
    }
}

TEST_F(ScrollInputTest, WheelAndTouchDragOverTheRowsMoveTheBarAndNothingElseDoes) {
    for (QSize screen : {QSize(1280, 1024), QSize(800, 600)}) {
        SCOPED_TRACE(screen.width());
        widget.reset();
        ProjectVer2Widget& w = panelWith(20, screen);
        const QtToolkit& kit = w.toolkit();
        const int pitch = kit.messageRowPitch();
        const QRect row3 = kit.label("InfoText", 3)->pixelRect();
        const QPoint gap(row3.center().x(), row3.bottom() + 2);  // between rows 3 and 4
        const QRect symbol5 = kit.image("InfoSym", 5)->pixelRect();
        const QPoint header = kit.pictureBox(1)->pixelRect().center();

        wheel(rowText(3), rowText(3)->rect().center(), 1);  // one notch: three lines
        EXPECT_EQ(position(), 4);
        EXPECT_EQ(moves, 1);
        wheel(w.toolkit().surface->widget(), gap, -1);
        EXPECT_EQ(position(), 1);
        wheel(w.toolkit().surface->widget(), header, 1);  // not over the rows
        EXPECT_EQ(position(), 1);
        EXPECT_EQ(moves, 2);
        for (int k = 0; k < 6; ++k) wheel(rowText(8), rowText(8)->rect().center(), 1);
        EXPECT_EQ(position(), 13) << "the wheel stops at the end of the range";
        EXPECT_EQ(moves, 6);  // to 4, 7, 10 and 13, then nothing more
        wheel(rowText(8), rowText(8)->rect().center(), -5);
        EXPECT_EQ(position(), 5) << "at most a page per turn";
        wheel(rowText(8), rowText(8)->rect().center(), -5);
        ASSERT_EQ(position(), 1);
        moves = 0;

        // Pulling the list up by two and a half rows brings two older messages in, one
        // notification per row crossed; pushing it down past the top stops at 1.
        drag(symbol5.center(), -(2 * pitch + pitch / 2));
        EXPECT_EQ(position(), 3);
        EXPECT_EQ(moves, 2);
        EXPECT_EQ(row1(), "Message 18");
        drag(gap, 6 * pitch);
        EXPECT_EQ(position(), 1);
        EXPECT_EQ(moves, 4);       // to 2, to 1
        drag(header, -4 * pitch);  // starts outside the rows
        EXPECT_EQ(position(), 1);
        EXPECT_EQ(moves, 4);

        // Touches elsewhere still reach what is under the finger: a tap on the bar's lower
        // arrow is a click on it.
        QScrollBar* b = bar();
        const QPoint arrow = b->mapTo(widget.get(), QPoint(b->width() / 2, b->height() - 4));
        static QPointingDevice* finger = QTest::createTouchDevice();
        QTest::touchEvent(widget.get(), finger).press(0, arrow);
        QTest::touchEvent(widget.get(), finger).release(0, arrow);
        QCoreApplication::processEvents();
        EXPECT_EQ(position(), 2);
        EXPECT_EQ(moves, 5);
    }
}

TEST_F(ScrollInputTest, WithEightMessagesOrADisabledBarTheRowsGoNowhere) {
    ProjectVer2Widget& w = panelWith(8);
    EXPECT_TRUE(w.toolkit().scrollBar->widget()->isHidden());
    wheel(rowText(2), rowText(2)->rect().center(), 1);
    drag(w.toolkit().label("InfoText", 6)->pixelRect().center(), -200);
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(moves, 0);

    widget.reset();
    panelWith(20);
    widget->toolkit().scrollBar->setProperty(scrollbar::Enabled, false);
    wheel(rowText(2), rowText(2)->rect().center(), 1);
    drag(widget->toolkit().label("InfoText", 6)->pixelRect().center(), -200);
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(moves, 0);
}

TEST_F(ScrollInputTest, KeyAndWheelMovesDuringAnOpenReportAreServedAfterTheBoxIsClosed) {
    panelWith(20, QSize(1280, 1024), true);
    std::string rowsDuringBox;
    BoxCloser closer({[&] {
        QTest::keyClick(bar(), Qt::Key_PageDown);           // to 9
        wheel(rowText(4), rowText(4)->rect().center(), 1);  // to 12
        rowsDuringBox = row1();
    }});
    // A report: the background picture has gone.
    std::filesystem::remove(base.path() / "Kastrel/KastrelVer2_1280.bmp");
    widget->setBildShow(true);
    ASSERT_EQ(closer.texts.size(), 1u);
    EXPECT_EQ(rowsDuringBox, "Message 20") << "the rows did not change under the open box";
    EXPECT_EQ(position(), 12);
    EXPECT_EQ(row1(), "Message 9");
}

TEST(HostWindowTest, TheTitleBarOffersMinimiseAndCloseButNoMaximiseForTheFixedSizeWindow) {
    ProjectVer2Widget w(nullptr, {nullptr, QSize(800, 600)});
    makeHostWindow(w);
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_TRUE(w.isWindow());
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowFullscreenButtonHint);
    EXPECT_TRUE(f & Qt::CustomizeWindowHint) << "only the hints asked for";
    EXPECT_TRUE(f & Qt::WindowTitleHint);
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ver2"));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "the size is fixed";
}

}  // namespace
}  // namespace ver2::test
