// SPDX-License-Identifier: Apache-2.0
// The widget's interface for hosts: the Qt properties, the reported signal and the choice to
// take reports by the signal alone.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QWidget>
#include <string>
#include <vector>

#include "composition/qt/Ver2WidgetOptions.h"
#include "platform/headless/HeadlessServices.h"
#include "tests/TestFiles.h"
#include "tests/qt/BoxCloser.h"

namespace ver2::test {
namespace {

// Records the texts of the widget's reported signal.
struct Signalled {
    // The lambda keeps a pointer to this object, so the recorder must stay where it is, and alive,
    // for as long as the widget may report. A copy would not receive anything.
    explicit Signalled(Ver2Widget& w) {
        QObject::connect(&w, &Ver2Widget::reported,
                         [this](const QString& text) { texts.push_back(text.toStdString()); });
    }
    // In the order of emission, which the tests rely on when they look at the first entry.
    std::vector<std::string> texts;
};

// Goes through Qt's property system by name, as a host without the class declaration would, and
// reads back through the typed getters, so a property wired to the wrong setter shows up.
TEST(Ver2WidgetInterfaceTest, PropertiesSetThroughQtDoWhatTheCallsDo) {
    TempDir base;
    Ver2Widget w;
    // Setting BildShow below can report, and a modal box would wait for someone to close it.
    w.setModalReports(false);
    const QMetaObject* meta = w.metaObject();
    // Qt gives -1 for a name it does not know, so any index from 0 up means the property exists.
    for (const char* name : {"Verzeichnis", "BildInit", "BildShow", "Temp", "modalReports"})
        EXPECT_GE(meta->indexOfProperty(name), 0) << name;
    EXPECT_GE(meta->indexOfSlot("setDatenLesen(bool)"), 0);

    const QString dir = QString::fromStdString(base.str() + "/");
    EXPECT_TRUE(w.setProperty("Verzeichnis", dir));
    EXPECT_EQ(w.verzeichnis(), dir);
    // The two ends of the signed 16-bit range must be accepted.
    EXPECT_TRUE(w.setProperty("Temp", -32768));
    EXPECT_EQ(w.temp(), -32768);
    EXPECT_TRUE(w.setProperty("Temp", 32767));
    EXPECT_EQ(w.property("Temp").toInt(), 32767);
    EXPECT_TRUE(w.setProperty("BildShow", true));
    EXPECT_TRUE(w.bildShow());

    // Outside the 16-bit range: refused, the value stays.
    for (int wide : {32768, -32769, 70000}) {
        // The result of setProperty is not checked; the value read back decides. Plain narrowing
        // would turn 32768 into -32768 and 70000 into 4464, and either would show here.
        w.setProperty("Temp", wide);
        EXPECT_EQ(w.temp(), 32767) << wide;
    }
    // The wrong type: Qt refuses the write, nothing changes.
    EXPECT_FALSE(w.setProperty("Temp", QStringLiteral("two")));
    EXPECT_EQ(w.temp(), 32767);
}

TEST(Ver2WidgetInterfaceTest, EveryReportIsSignalledAndTheBoxIsTheDefault) {
    TempDir empty;
    // Points Temp at the empty directory, so that a values file lying in the real one cannot
    // satisfy the refresh.
    ScopedEnv temp{"Temp", empty.str().c_str()};
    for (const bool modal : {true, false}) {
        Ver2Widget w;
        EXPECT_TRUE(w.modalReports());
        w.setModalReports(modal);
        Signalled signalled(w);
        // Must exist before the first call that reports, because a modal box holds up that call
        // until it is closed.
        BoxCloser closer({});
        w.setVerzeichnis(QString::fromStdString(empty.str() + "/"));
        w.setBildShow(true);    // no pictures: reported
        w.setDatenLesen(true);  // no values file: reported
        // Stops the test if fewer than two reports came, as the next line indexes the list.
        ASSERT_GE(signalled.texts.size(), 2u) << modal;
        EXPECT_NE(signalled.texts[0].find("EFunction:V2 BildShow Let"), std::string::npos);
        if (modal)
            EXPECT_EQ(closer.texts, signalled.texts) << "each report also in the modal box";
        else
            EXPECT_TRUE(closer.texts.empty()) << "no box when the host takes the signal alone";
    }
}

// Modal reports stay at their default here and nothing closes boxes, so the test also depends on
// the chosen box taking the place of the modal one.
TEST(Ver2WidgetInterfaceTest, AChosenBoxStillGetsTheReportsBesideTheSignal) {
    TempDir empty;
    RecordingMessageBox box;
    ProjectVer2Widget::Options options;
    options.messageBox = &box;
    ProjectVer2Widget w(nullptr, options);
    Signalled signalled(w);
    w.setVerzeichnis(QString::fromStdString(empty.str() + "/"));
    w.setBildShow(true);
    ASSERT_EQ(box.reports.size(), 1u);
    EXPECT_EQ(signalled.texts, box.reports);
}

// A host that watches a property (a binding, a form that shows it) hears of each real change
// once, after the set has taken effect, and of no set that left the value as it was; a set held
// back behind an open report box signals when it is carried out.
TEST(Ver2WidgetInterfaceTest, EachReadablePropertySignalsARealChangeOnceAndNoOther) {
    TempDir base;
    ScopedEnv temp{"Temp", base.str().c_str()};
    Ver2Widget w;
    w.setModalReports(false);
    QSignalSpy verzeichnis(&w, &Ver2Widget::verzeichnisChanged);
    QSignalSpy bildInit(&w, &Ver2Widget::bildInitChanged);
    QSignalSpy bildShow(&w, &Ver2Widget::bildShowChanged);
    QSignalSpy tempSpy(&w, &Ver2Widget::tempChanged);
    QSignalSpy modal(&w, &Ver2Widget::modalReportsChanged);
    const auto counts = [&] {
        return std::vector<qsizetype>{verzeichnis.count(), bildInit.count(), bildShow.count(),
                                      tempSpy.count(), modal.count()};
    };

    const QString dir = QString::fromStdString(base.str() + "/");
    QString seen;
    QObject::connect(&w, &Ver2Widget::verzeichnisChanged, [&] { seen = w.verzeichnis(); });
    w.setVerzeichnis(dir);
    EXPECT_EQ(seen, dir) << "the signal comes after the value is there";
    w.setProperty("Verzeichnis", dir);
    w.setBildInit(false);  // as it starts: no change
    w.setBildInit(true);
    w.setBildInit(true);
    w.setBildShow(true);
    w.setTemp(0);  // as it starts
    w.setTemp(3);
    w.setProperty("Temp", 3);
    w.setTemp(70000);       // refused: the value stays
    w.setDatenLesen(true);  // a refresh (reported by the signal alone) changes none of them
    w.setModalReports(false);
    w.setModalReports(true);
    w.setModalReports(true);
    EXPECT_EQ(counts(), (std::vector<qsizetype>{1, 1, 1, 1, 1}));

    // Held back while a report box is open, signalled when carried out.
    BoxCloser closer({[&] {
        w.setTemp(2);
        EXPECT_EQ(tempSpy.count(), 1) << "not while the box holds the call back";
    }});
    w.setDatenLesen(true);  // there is no values file: a box
    ASSERT_FALSE(closer.texts.empty());
    EXPECT_EQ(tempSpy.count(), 2);
    EXPECT_EQ(w.temp(), 2);
}

}  // namespace
}  // namespace ver2::test
