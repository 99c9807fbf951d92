// SPDX-License-Identifier: Apache-2.0
// The Qt Quick reference with text for the window rows of ver2-bench: the smallest QML program
// that shows one picture with labels over it, each a light grey field with bold black text at
// its top left in the design's family or its fallback. ver2-bench-quick-labels PICTURE LABELS,
// LABELS a labels file (bench/LabelFile.h).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QVariantMap>

#include "bench/LabelFile.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) return 2;
    const auto lines = ver2::bench::readLabelFile(QString::fromLocal8Bit(argv[2]));
    if (!lines) return 2;
    QVariantList labels;
    for (const ver2::bench::LabelLine& l : *lines)
        labels.push_back(QVariantMap{{QStringLiteral("x"), l.x},
                                     {QStringLiteral("y"), l.y},
                                     {QStringLiteral("w"), l.width},
                                     {QStringLiteral("h"), l.height},
                                     {QStringLiteral("pixels"), l.pixels},
                                     {QStringLiteral("oneLine"), l.oneLine},
                                     {QStringLiteral("text"), l.text}});
    QQmlApplicationEngine engine;
    engine.setInitialProperties(
        {{QStringLiteral("picture"), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))},
         {QStringLiteral("labels"), labels}});
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Window
        Window {
            property url picture
            property var labels
            visible: true
            width: image.implicitWidth
            height: image.implicitHeight
            Image { id: image; source: picture }
            Repeater {
                model: labels
                Rectangle {
                    x: modelData.x; y: modelData.y; width: modelData.w; height: modelData.h
                    color: "#c0c0c0"
                    Text {
                        anchors.fill: parent
                        text: modelData.text
                        font.family: "Lucida Sans Unicode"
                        font.bold: true
                        font.pixelSize: modelData.pixels
                        elide: modelData.oneLine ? Text.ElideRight : Text.ElideNone
                        wrapMode: modelData.oneLine ? Text.NoWrap : Text.WordWrap
                        clip: true
                    }
                }
            }
        })");
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
