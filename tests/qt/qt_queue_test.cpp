// SPDX-License-Identifier: Apache-2.0
// Calls into a panel never overlap: what arrives while a report box is open waits for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "composition/hostcalls/HostCallQueue.h"
#include "composition/qt/Ver2WidgetOptions.h"
#include "platform/qt/QtMessageBox.h"
#include "tests/qt/BoxCloser.h"

namespace ver2::test {
namespace {

using Kind = HostCallQueue::Kind;

class HostCallQueueTest : public ::testing::Test {
  protected:
    // A call that logs its name and, the first time, submits `nested` as if from a box's loop.
    HostCallQueue::Call call(Kind kind, int key, std::string name,
                             std::function<void()> nested = {}) {
        // The log gets "name<" on entry and ">name" on exit, so a call run inside another would
        // show up between the two marks.
        return {kind, key, [this, name, nested] {
                    log.push_back(name + "<");
                    if (nested) nested();
                    log.push_back(">" + name);
                }};
    }
    HostCallQueue queue;
    std::vector<std::string> log;
};

TEST_F(HostCallQueueTest, ACallArrivingDuringAnotherRunsOnceAfterItAndNeverInsideIt) {
    queue.submit(call(Kind::Refresh, 1, "refresh", [&] {
        queue.submit(call(Kind::Initialise, 2, "init"));
        queue.submit(call(Kind::SetValue, 3, "temp"));
        // The running call is not counted: the 2 are the init and temp calls waiting behind it.
        EXPECT_EQ(queue.pending(), 2u);
    }));
    EXPECT_EQ(log, (std::vector<std::string>{"refresh<", ">refresh", "init<", ">init", "temp<",
                                             ">temp"}));
    // submit serves the backlog before it returns, so the queue is idle here without an event loop
    // having run.
    EXPECT_FALSE(queue.busy());
}

TEST_F(HostCallQueueTest, HeldBackRefreshesMergeButNotAcrossAnInitialisation) {
    struct Case {
        const char* what;
        std::vector<std::pair<Kind, int>> arriving;  // key 1 refresh, 2 init, 3 Temp, 4 scroll
        std::vector<std::string> served;
    };
    // A later call takes the place of a waiting one with the same kind and key and goes to the
    // back, unless an initialisation stands between them. In the first case sets 1 and 3 and
    // refreshes 2 and 4 give way, leaving set 5 and refresh 6.
    const Case cases[] = {
        {"a host timer firing while the box is open",
         {{Kind::SetValue, 3},
          {Kind::Refresh, 1},
          {Kind::SetValue, 3},
          {Kind::Refresh, 1},
          {Kind::SetValue, 3},
          {Kind::Refresh, 1}},
         {"3#5", "1#6"}},
        {"an initialisation between two refreshes",
         {{Kind::Refresh, 1}, {Kind::Initialise, 2}, {Kind::Refresh, 1}},
         {"1#1", "2#2", "1#3"}},
        {"scroll moves and refreshes are different kinds",
         {{Kind::Refresh, 4}, {Kind::Refresh, 1}, {Kind::Refresh, 4}},
         {"1#2", "4#3"}},
        {"a set between two refreshes stays before the later one",
         {{Kind::Refresh, 1}, {Kind::SetValue, 3}, {Kind::Refresh, 1}},
         {"3#2", "1#3"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> served;
        // Submitting from inside a running call makes the queue hold the arrivals back; submitted
        // from the test body they would run one by one and nothing could merge.
        queue.submit({Kind::Initialise, 2, [&] {
                          int n = 0;
                          for (auto [kind, key] : c.arriving) {
                              // Tags read key#arrival number, so "1#6" is the refresh that arrived
                              // sixth and shows which duplicate survived.
                              const std::string tag =
                                  std::to_string(key) + "#" + std::to_string(++n);
                              queue.submit({kind, key, [&served, tag] { served.push_back(tag); }});
                          }
                      }});
        EXPECT_EQ(served, c.served) << c.what;
    }
}

// b is itself served from the backlog when it submits c, so the queue must look for new calls
// after b ends; a count taken at the start would leave c waiting.
TEST_F(HostCallQueueTest, CallsArrivingWhileTheBacklogIsServedAreServedToo) {
    queue.submit(call(Kind::Refresh, 1, "a", [&] {
        queue.submit(
            call(Kind::Refresh, 2, "b", [&] { queue.submit(call(Kind::Refresh, 3, "c")); }));
    }));
    EXPECT_EQ(log, (std::vector<std::string>{"a<", ">a", "b<", ">b", "c<", ">c"}));
}

TEST(QtMessageBoxTest, ShowsTheReportModallyWithOneOkButtonNoIconAndReturnsWhenClosed) {
    // show blocks until the box is closed, so the closer has to be in place first.
    BoxCloser closer({});
    QtMessageBox box;
    box.show("Number:53 Description:File not found");
    ASSERT_EQ(closer.texts.size(), 1u);
    EXPECT_EQ(closer.texts[0], "Number:53 Description:File not found");
    EXPECT_EQ(closer.buttons[0], 1);
    EXPECT_TRUE(closer.iconless[0]) << "a report box shows no warning icon";
}

TEST(Ver2WidgetQueueTest, HostCallsDuringAnOpenReportWaitUntilItIsClosed) {
    Ver2Widget w;  // the real modal box
    std::size_t boxesDuringFirst = 0;
    int16_t tempDuringFirst = -1;
    // The action reads the closer it is being passed to, which is not constructed yet at that
    // point; the pointer is set before the first box opens.
    BoxCloser* watcher = nullptr;
    BoxCloser closer({[&] {
        // The host keeps calling while the operator reads the first report.
        w.setBildShow(true);
        w.setTemp(3);
        // Reading is not held back: temp still returns 0 because the set is waiting. The start
        // value -1 would reveal an action that did not run.
        tempDuringFirst = w.temp();
        boxesDuringFirst = watcher->texts.size();
    }});
    watcher = &closer;
    w.setBildShow(true);  // no pictures here: reported
    ASSERT_EQ(closer.texts.size(), 2u) << "the held-back BildShow ran once, after the first box";
    for (const std::string& t : closer.texts)
        EXPECT_NE(t.find("EFunction:V2 BildShow Let"), std::string::npos) << t;
    EXPECT_EQ(tempDuringFirst, 0);
    EXPECT_EQ(boxesDuringFirst, 1u) << "no second box inside the first";
    EXPECT_EQ(w.temp(), 3);
}

}  // namespace
}  // namespace ver2::test
