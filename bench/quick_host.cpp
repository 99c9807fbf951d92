// SPDX-License-Identifier: Apache-2.0
// The Qt Quick host of the window rows of ver2-bench: a window with the panel alone, started
// as `ver2 gui` starts it (base, BildInit, BildShow, Temp 1, a refresh, then one a second),
// from the QML module of this build. ver2-bench-quick BASE/
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(VER2_QML_DIR));
    engine.setInitialProperties({{QStringLiteral("base"), QString::fromLocal8Bit(argv[1])}});
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Window
        import Ver2
        Window {
            property string base
            visible: true
            width: panel.implicitWidth
            height: panel.implicitHeight
            Ver2Panel {
                id: panel
                modalReports: false
                verzeichnis: base
                bildInit: true
                bildShow: true
                temp: 1
                Component.onCompleted: datenLesen()
            }
            Timer { interval: 1000; running: true; repeat: true; onTriggered: panel.datenLesen() }
        })");
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
