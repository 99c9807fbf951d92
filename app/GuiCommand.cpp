// SPDX-License-Identifier: Apache-2.0
#include "app/GuiCommand.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTimer>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/DataDir.h"
#include "app/GuiReportBox.h"
#include "app/QtRuntime.h"
#include "app/StopSignals.h"
#include "composition/qt/Ver2WidgetOptions.h"
#include "platform/Services.h"

namespace ver2 {

namespace {

// Reports of a panel nobody watches: one line each on standard error.
class PrintingMessageBox : public MessageBox {
  public:
    void show(const std::string& text) override {
        std::cerr << "ver2 gui: report: " << text << "\n";
    }
};

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') return true;
    }
    return false;
}

std::string baseOf(const GuiOptions& o) {
    std::string base = o.base;
    if (base.empty()) base = defaultPictureBase();
    // The panel joins its file names straight to the base.
    if (base.back() != '/' && base.back() != '\\') base += '/';
    return base;
}

std::optional<QSize> screenOf(const GuiOptions& o) {
    if (o.screenWidth > 0 && o.screenHeight > 0) return QSize(o.screenWidth, o.screenHeight);
    return std::nullopt;
}

void startPanel(Ver2Widget& w, const GuiOptions& o) {
    w.setVerzeichnis(QString::fromStdString(baseOf(o)));
    w.setBildInit(true);
    w.setBildShow(true);
    w.setTemp(o.cabinet);
    w.setDatenLesen(true);
}

// The Qt application for a rendering without a window: offscreen unless the caller chose a
// platform, with a screen of the wanted size (the offscreen screen is 800 x 800 otherwise).
struct OffscreenApp {
    explicit OffscreenApp(QSize screen) {
        if (QApplication::instance() != nullptr) return;
        prepareQtRuntime();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            QByteArray platform = "offscreen";
            if (config.open()) {
                config.write(QStringLiteral(R"({"screens": [{"name": "Ver2", "x": 0, "y": 0, )"
                                            R"("width": %1, "height": %2, "logicalDpi": 96, )"
                                            R"("logicalBaseDpi": 96, "dpr": 1}]})")
                                 .arg(screen.width())
                                 .arg(screen.height())
                                 .toUtf8());
                config.flush();
                platform += ":configfile=" + config.fileName().toLocal8Bit();
                configured = true;
            }
            qputenv("QT_QPA_PLATFORM", platform);
            choosePlatform = true;
        }
        static int argc = 1;
        static char name[] = "ver2";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    // The platform choice names the screen file, which goes with this object: take it back so
    // that a later rendering in the same process chooses afresh.
    ~OffscreenApp() {
        app.reset();
        if (choosePlatform) qunsetenv("QT_QPA_PLATFORM");
    }
    QTemporaryFile config;
    bool configured = false;  // the platform's own screen has the wanted size
    bool choosePlatform = false;
    std::unique_ptr<QApplication> app;
};

}  // namespace

bool writeScreenshot(const GuiOptions& options, const std::string& pngPath, std::string& error) {
    const QSize wanted = screenOf(options).value_or(QSize(1280, 1024));
    OffscreenApp offscreen(wanted);
    PrintingMessageBox reports;
    ProjectVer2Widget::Options o;
    o.messageBox = &reports;
    if (!offscreen.configured) o.screenPixels = wanted;
    ProjectVer2Widget w(nullptr, o);
    startPanel(w, options);
    QCoreApplication::processEvents();
    const QImage image = w.grab().toImage();
    if (!image.save(QString::fromStdString(pngPath), "PNG")) {
        error = "cannot write \"" + pngPath + "\": check that its folder exists and is writable";
        return false;
    }
    return true;
}

void makeHostWindow(QWidget& panel) {
    panel.setWindowTitle(QStringLiteral("Ver2"));
    panel.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
}

int runGui(const GuiOptions& options) {
    if (options.intervalMs <= 0) {
        std::cerr << "ver2 gui: --interval must be a positive number of milliseconds\n";
        return 2;
    }
    std::string png = options.screenshot;
    if (png.empty() && !hasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        png = "ver2-panel.png";
    if (!png.empty()) {
        std::string error;
        if (!writeScreenshot(options, png, error)) {
            std::cerr << "ver2 gui: " << error << "\n";
            return 1;
        }
        std::cout << png << "\n";
        return 0;
    }

    static int argc = 1;
    static char name[] = "ver2";
    static char* argv[] = {name, nullptr};
    prepareQtRuntime();
#ifdef __GLIBC__
    // One heap for every thread: the window's few helper threads (the X event reader, the font
    // database loading at the start) would each get a heap of their own, whose pages stay with
    // the process although the helper's work is done.
    mallopt(M_ARENA_MAX, 1);
#endif
    QApplication app(argc, argv);
    // SIGTERM and SIGINT close the window like its close button, so the caller can clean up.
    std::unique_ptr<QSocketNotifier> stopping;
    if (stop::install()) {
        stopping = std::make_unique<QSocketNotifier>(stop::wakeDescriptor(), QSocketNotifier::Read);
        QObject::connect(stopping.get(), &QSocketNotifier::activated, &app, &QApplication::quit);
    }
    QTimer refresh;
    // Closing the window while a report box is open ends the program once that box is closed.
    GuiReportBox reports([&] {
        refresh.stop();
        QCoreApplication::quit();
    });
    ProjectVer2Widget::Options o;
    o.screenPixels = screenOf(options);
    o.messageBox = &reports;
    ProjectVer2Widget w(nullptr, o);
    makeHostWindow(w);
    ClosingWatch watch(w, [&] {
        refresh.stop();
        reports.windowClosed();
    });
    QObject::connect(&refresh, &QTimer::timeout, &w, [&] {
        w.setTemp(options.cabinet);
        w.setDatenLesen(true);
    });
    // The window is shown with its content: set up first (pictures, first refresh), then
    // mapped, so that its first paint is the panel at its final size, not an empty window
    // painted once more when the panel has been set up.
    reports.beforeBox([&] {
        if (!w.isVisible()) w.show();
    });
    QTimer::singleShot(0, &w, [&] {
        startPanel(w, options);
        if (!w.isVisible()) w.show();
        refresh.start(options.intervalMs);
    });
    const int status = app.exec();
    return stop::received() != 0 ? 128 + stop::received() : status;
}

}  // namespace ver2
