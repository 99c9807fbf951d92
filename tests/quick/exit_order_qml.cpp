// SPDX-License-Identifier: Apache-2.0
// A QML host of the panel that ends in one of the ways real hosts end (ExitOrders.h), for the
// exit-order tests:
//   exit_order_qml ORDER      (the module Ver2 found through QML_IMPORT_PATH)
// The scene is a window holding a Ver2Panel, made by an engine.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "tests/qt/ExitOrders.h"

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
    std::printf("temp %d\n", panel->property("temp").toInt());
    return endHost(order, app,
                   {[] {}, [window] { window->close(); }, [engine] { delete engine; },
                    [window, panel] {
                        window->setProperty("quitOnReport", true);
                        QTimer::singleShot(
                            0, panel, [panel] { QMetaObject::invokeMethod(panel, "datenLesen"); });
                    },
                    [window] { return window->property("reports").toInt(); }});
}
