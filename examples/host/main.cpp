// SPDX-License-Identifier: Apache-2.0
// An operator screen with the diagnostics panel beside a few ordinary controls. The form sets
// Verzeichnis (the installed picture set) and leaves the reports to the signal, which this
// screen writes into its log instead of stopping the operator with a modal box.
//
//   operator-screen [--screenshot FILE.png] [PICTURE-BASE/]
//
// Start it after the monitoring service (systemctl start ver2-monitor) with the service's
// values directory in Temp, e.g. Temp=/run/ver2 operator-screen.
#include <ver2/Ver2Widget.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "ui_OperatorScreen.h"

int main(int argc, char** argv) {
    // A screenshot needs no display.
    if (argc > 1 && qstrcmp(argv[1], "--screenshot") == 0 &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    QString screenshot;
    if (args.size() >= 2 && args.front() == QLatin1String("--screenshot")) {
        screenshot = args.at(1);
        args = args.mid(2);
    }

    QWidget screen;
    Ui::OperatorScreen ui;
    ui.setupUi(&screen);
    ver2::Ver2Widget* panel = ui.diagnostics;
    if (!args.isEmpty()) panel->setVerzeichnis(args.front());

    QObject::connect(panel, &ver2::Ver2Widget::reported, ui.log, [&ui](const QString& text) {
        ui.log->appendPlainText(text);
        std::fprintf(stderr, "operator-screen: report: %s\n", qUtf8Printable(text));
    });

    // Lay the panel out once, then refresh with the cabinet's status every second.
    panel->setBildInit(true);
    panel->setBildShow(true);
    const auto refresh = [&ui, panel] {
        panel->setTemp(ui.cabinet->currentIndex() + 1);
        panel->setDatenLesen(true);
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, panel, refresh);
    QObject::connect(ui.refresh, &QPushButton::clicked, panel, refresh);
    refresh();

    if (!screenshot.isEmpty()) {
        screen.adjustSize();
        const bool saved = screen.grab().save(screenshot, "PNG");
        std::printf("%s\n", qUtf8Printable(screenshot));
        return saved ? 0 : 1;
    }
    timer.start(1000);
    screen.show();
    return QApplication::exec();
}
