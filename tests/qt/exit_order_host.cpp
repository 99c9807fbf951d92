// SPDX-License-Identifier: Apache-2.0
// A host of the panel that ends in one of the ways real hosts end, for the exit-order tests:
//   exit_order_host widget|form ORDER DESIGNER_PLUGIN_DIR FORM_UI
// `widget` makes a ver2::Ver2Widget itself, `form` loads FORM_UI through QUiLoader with the
// built Designer plugin. ORDER:
//   leaked           prints one property and returns from main with the application on its
//                    stack; the window is never deleted, as many tools do with their top-level
//                    windows
//   app-first        the operator closes the window, which ends the event loop; the application
//                    object is destroyed first, the window after it (as with a window held by
//                    a pointer declared before the application). Qt itself needs the window
//                    closed by then: a bare QWidget still shown crashes when deleted after the
//                    application.
//   exit-in-slot     exit(0) from a slot while the event loop runs
//   quit-in-refresh  the first refresh reports into the modal box, and the host quits its
//                    event loop while that box is open, then returns
// Prints "ok ORDER" when the host reached its end; exits 0 unless the teardown failed (a crash
// or an abort shows in the exit status).
#include <ver2/Ver2Widget.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QUiLoader>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Host {
    QWidget* window = nullptr;
    ver2::Ver2Widget* panel = nullptr;
};

Host make(const char* kind, const char* pluginDir, const char* formPath) {
    Host host;
    if (std::strcmp(kind, "widget") == 0) {
        host.panel = new ver2::Ver2Widget(nullptr);
        host.window = host.panel;
        return host;
    }
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QString::fromLocal8Bit(pluginDir));
    QFile file(QString::fromLocal8Bit(formPath));
    if (!file.open(QIODevice::ReadOnly)) return host;
    host.window = loader.load(&file);
    if (host.window)
        host.panel = host.window->findChild<ver2::Ver2Widget*>(QStringLiteral("diagnostics"));
    return host;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: exit_order_host widget|form ORDER PLUGIN_DIR FORM\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray order = argv[2];
    int qtArgc = 1;
    auto app = std::make_unique<QApplication>(qtArgc, argv);
    Host host = make(argv[1], argv[3], argv[4]);
    if (host.panel == nullptr) {
        std::fprintf(stderr, "exit_order_host: no panel in the %s host\n", argv[1]);
        return 2;
    }
    // Each order reaches its end as soon after the panel is made as a host can, where the
    // panel's own start-up work is most likely still under way.
    ver2::Ver2Widget& panel = *host.panel;
    std::printf("Temp %d\n", panel.temp());
    if (order == "leaked") {
        std::printf("ok leaked\n");
        return 0;  // the window is never deleted
    }
    if (order == "app-first") {
        host.window->show();
        QTimer::singleShot(0, host.window, [&host] { host.window->close(); });
        app->exec();
        app.reset();
        delete host.window;
        std::printf("ok app-first\n");
        return 0;
    }
    if (order == "exit-in-slot") {
        host.window->show();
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
        panel.setModalReports(true);
        host.window->show();
        int reports = 0;
        QObject::connect(&panel, &ver2::Ver2Widget::reported, [&reports] {
            if (reports++ == 0) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        QTimer::singleShot(0, &panel, [&panel] { panel.setDatenLesen(); });
        app->exec();
        if (reports == 0) {
            std::fprintf(stderr, "exit_order_host: the first refresh reported nothing\n");
            return 1;
        }
        std::printf("ok quit-in-refresh\n");
        delete host.window;
        return 0;
    }
    std::fprintf(stderr, "exit_order_host: unknown order %s\n", order.constData());
    return 2;
}
