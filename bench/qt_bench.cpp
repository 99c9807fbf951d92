// SPDX-License-Identifier: Apache-2.0
// The Qt panel: a refresh that changes one status followed by an event-loop pass, against a
// refresh that changes nothing followed by the same pass. The paint events of every widget
// below the panel are counted: only the changed picture box may repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench/BenchFiles.h"
#include "bench/PairClock.h"
#include "bench/PanelRig.h"
#include "composition/qt/Ver2WidgetOptions.h"
#include "panel/Ver2.h"
#include "platform/qt/QtToolkit.h"

namespace ver2::bench {

namespace {

// One application for the run, on the offscreen platform unless one was chosen. It is never
// destroyed: Qt's own objects must not be torn down among the static destructors at exit.
QApplication& application() {
    static int argc = 1;
    static char name[] = "ver2-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& root) {
        root.installEventFilter(this);
        for (QWidget* w : root.findChildren<QWidget*>()) w->installEventFilter(this);
    }
    std::map<QObject*, int> take() { return std::exchange(counts_, {}); }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++counts_[o];
        return false;
    }

  private:
    std::map<QObject*, int> counts_;
};

void QtRepaint(benchmark::State& state) {
    application();
    Scratch dir;
    useInstallation(dir);
    const std::string base = writeInstallation(dir);
    dir.write(kValuesName, valuesFileText(8));
    setenv(values::kDirectoryVariable, dir.path().c_str(), 1);

    Touches touches;
    CountingMessageBox box(touches);
    ProjectVer2Widget w(nullptr, {&box, QSize(1280, 1024)});
    w.setVerzeichnis(QString::fromStdString(base));
    w.setBildInit(true);
    w.setBildShow(true);
    w.show();
    w.setTemp(1);
    w.setDatenLesen(true);
    QCoreApplication::processEvents();
    PaintCounter paints(w);
    QCoreApplication::processEvents();
    paints.take();

    QObject* cabinet = w.toolkit().pictureBoxes.at(0)->widget();
    int16_t cabinetStatus = 1;
    long boxes = 0, others = 0, unchangedPaints = 0;
    PairClock clock;
    for (auto _ : state) {
        clock.both(
            1,
            [&] {
                cabinetStatus = cabinetStatus == 1 ? 2 : 1;  // light grey and yellow field
                w.setTemp(cabinetStatus);
                w.setDatenLesen(true);
                QCoreApplication::processEvents();
                for (const auto& [widget, n] : paints.take())
                    (widget == cabinet ? boxes : others) += 1;
            },
            1,
            [&] {
                w.setDatenLesen(true);
                QCoreApplication::processEvents();
                unchangedPaints += static_cast<long>(paints.take().size());
            });
    }
    clock.report(state);
    const double n = static_cast<double>(std::max<long>(1, clock.subjectCalls()));
    state.counters["boxes_repainted"] = static_cast<double>(boxes) / n;
    state.counters["others_repainted"] = static_cast<double>(others) / n;
    state.counters["unchanged_repainted"] = static_cast<double>(unchangedPaints) / n;
    state.counters["reports"] = static_cast<double>(touches.reports);
    if (touches.reports > 0) state.SetLabel(touches.firstReport);
}

}  // namespace

BENCHMARK(QtRepaint)->Name("qt/repaint")->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
