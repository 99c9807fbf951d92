// SPDX-License-Identifier: Apache-2.0
// The Qt Quick reference of the window rows of ver2-bench: the smallest QML program that shows
// one picture in a window. ver2-bench-quick-picture PICTURE
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    QQmlApplicationEngine engine;
    engine.setInitialProperties(
        {{QStringLiteral("picture"), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))}});
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Window
        Window {
            property url picture
            visible: true
            width: image.implicitWidth
            height: image.implicitHeight
            Image { id: image; source: picture }
        })");
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
