// SPDX-License-Identifier: Apache-2.0
// A host of the panel that ends in one of the ways real hosts end (ExitOrders.h), for the
// exit-order tests:
//   exit_order_host widget|form ORDER DESIGNER_PLUGIN_DIR FORM_UI
// `widget` makes a ver2::Ver2Widget itself, `form` loads FORM_UI through QUiLoader with the
// built Designer plugin.
#include <ver2/Ver2Widget.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#ifdef VER2_EXIT_FORM
#include <QUiLoader>
#endif
#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/qt/ExitOrders.h"

namespace {

// Builds a panel host, either a bare widget or a loaded form, and passes endHost the callbacks
// that show, close, delete and refresh it. The application is made before the window and handed
// over as a reference to its owning pointer, so the chosen order decides which of the two is
// destroyed first.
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
#ifdef VER2_EXIT_FORM
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QString::fromLocal8Bit(pluginDir));
    QFile file(QString::fromLocal8Bit(formPath));
    // An unreadable form leaves both pointers null, which main reports as a missing panel with
    // status 2.
    if (!file.open(QIODevice::ReadOnly)) return host;
    host.window = loader.load(&file);
    if (host.window)
        host.panel = host.window->findChild<ver2::Ver2Widget*>(QStringLiteral("diagnostics"));
#else
    (void)pluginDir;
    (void)formPath;
#endif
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
    // QApplication keeps a reference to this count, so it is declared before app and outlives it.
    // The value 1 shows Qt the program name alone, not the test's own arguments.
    int qtArgc = 1;
    auto app = std::make_unique<QApplication>(qtArgc, argv);
    Host host = make(argv[1], argv[3], argv[4]);
    if (host.panel == nullptr) {
        std::fprintf(stderr, "exit_order_host: no panel in the %s host\n", argv[1]);
        return 2;
    }
    ver2::Ver2Widget& panel = *host.panel;
    std::printf("Temp %d\n", panel.temp());
    int reports = 0;
    return endHost(
        order, app,
        {[&] { host.window->show(); }, [&] { host.window->close(); }, [&] { delete host.window; },
         [&] {
             panel.setModalReports(true);
             // Only the report that finds the count at 0 queues the quit. The zero timer fires
             // from the event loop running then, the modal box's own.
             QObject::connect(&panel, &ver2::Ver2Widget::reported, [&reports] {
                 if (reports++ == 0) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
             });
             QTimer::singleShot(0, &panel, [&panel] { panel.setDatenLesen(); });
         },
         [&] { return reports; }});
}
