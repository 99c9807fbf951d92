// SPDX-License-Identifier: Apache-2.0
// A QML host of the panel that ends in one of the ways real hosts end, for the exit-order tests:
//   exit_order_qml ORDER      (the module Ver2 found through QML_IMPORT_PATH)
// The scene is a window holding a Ver2Panel. ORDER:
//   leaked           prints one property and returns from main with the application on its
//                    stack; the engine and its window are never deleted
//   app-first        the operator closes the window, which ends the event loop; the application
//                    object is destroyed first, the engine after it
//   exit-in-slot     exit(0) from a slot while the event loop runs
//   quit-in-refresh  the first refresh reports into the modal box, and the host quits its
//                    event loop while that box is open, then returns
// Prints "ok ORDER" when the host reached its end; exits 0 unless the teardown failed.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const char* const kScene = R"(
import QtQuick
import QtQuick.Window
import Ver2
Window {
    id: host
    visible: true
    width: 400
    height: 300
    property bool quitOnReport: false
    property int reports: 0
    Ver2Panel {
        objectName: "panel"
        temp: 1
        modalReports: host.quitOnReport
        onReported: if (host.reports++ === 0 && host.quitOnReport) Qt.callLater(Qt.quit)
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: exit_order_qml ORDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray order = argv[1];
    int qtArgc = 1;
    auto app = std::make_unique<QGuiApplication>(qtArgc, argv);
    auto* engine = new QQmlApplicationEngine;
    engine->loadData(kScene);
    auto* window = engine->rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    QQuickItem* panel = window ? window->findChild<QQuickItem*>(QStringLiteral("panel")) : nullptr;
    if (panel == nullptr) {
        std::fprintf(stderr, "exit_order_qml: the scene has no panel\n");
        return 2;
    }
    // Each order reaches its end as soon after the panel is made as a host can, where the
    // panel's own start-up work is most likely still under way.
    std::printf("temp %d\n", panel->property("temp").toInt());
    if (order == "leaked") {
        std::printf("ok leaked\n");
        return 0;  // the engine and its window are never deleted
    }
    if (order == "app-first") {
        QTimer::singleShot(0, window, [window] { window->close(); });
        app->exec();
        app.reset();
        delete engine;
        std::printf("ok app-first\n");
        return 0;
    }
    if (order == "exit-in-slot") {
        QTimer::singleShot(0, [] {
            std::printf("ok exit-in-slot\n");
            std::fflush(stdout);
            std::exit(0);
        });
        app->exec();
        return 1;  // exit() never returns here
    }
    if (order == "quit-in-refresh") {
        // The values file is missing: the first refresh reports, and the box is open when the
        // host quits.
        window->setProperty("quitOnReport", true);
        QTimer::singleShot(0, panel, [panel] { QMetaObject::invokeMethod(panel, "datenLesen"); });
        app->exec();
        const int reports = window->property("reports").toInt();
        if (reports == 0) {
            std::fprintf(stderr, "exit_order_qml: the first refresh reported nothing\n");
            return 1;
        }
        delete engine;
        std::printf("ok quit-in-refresh\n");
        return 0;
    }
    std::fprintf(stderr, "exit_order_qml: unknown order %s\n", order.constData());
    return 2;
}
