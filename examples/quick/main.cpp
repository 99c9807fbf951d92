// SPDX-License-Identifier: Apache-2.0
// Starts the touch operator screen Main.qml with the panel from the installed QML module Ver2.
//
//   operator-touch [--screenshot FILE.png] [PICTURE-BASE/]
//
// Start it after the monitoring service with the service's values directory in Temp, e.g.
// Temp=/run/ver2 operator-touch. Every report of the panel is also written to standard error.
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char** argv) {
    // A screenshot needs no display.
    if (argc > 1 && qstrcmp(argv[1], "--screenshot") == 0 &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments().mid(1);
    QString screenshot;
    if (args.size() >= 2 && args.front() == QLatin1String("--screenshot")) {
        screenshot = args.at(1);
        args = args.mid(2);
    }

    QQmlApplicationEngine engine;
    QVariantMap initial;
    if (!args.isEmpty()) initial.insert(QStringLiteral("base"), args.front());
    engine.setInitialProperties(initial);
    engine.load(QUrl(QStringLiteral("qrc:/operator/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;  // the engine said why
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    if (window == nullptr) return 1;

    if (!screenshot.isEmpty()) {
        // The first frame holds the panel after its first refresh.
        bool saved = false;
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [&] {
                saved = window->grabWindow().save(screenshot, "PNG");
                std::printf("%s\n", qUtf8Printable(screenshot));
                QGuiApplication::quit();
            },
            Qt::QueuedConnection);
        QGuiApplication::exec();
        return saved ? 0 : 1;
    }
    return QGuiApplication::exec();
}
