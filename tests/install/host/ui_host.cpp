// SPDX-License-Identifier: Apache-2.0
// The form holding the panel, loaded twice: compiled by uic, and at run time through QUiLoader
// with the installed Designer plugin; and what the plugin offers Qt Designer, its preview
// inside Designer included. Arguments: form.ui, a form whose Temp has a wrong type, a form that
// leaves modalReports alone, the installed plugin, the installed sample installation. Prints
// "check FAILED: what" for each failed check; exit 0 when all held.
#include <ver2/Ver2Widget.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPluginLoader>
#include <QSet>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <cstdio>
#include <memory>

#include "ui_default.h"
#include "ui_form.h"

namespace {
int failures = 0;
void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("check FAILED: %s\n", what);
        ++failures;
    }
}

std::unique_ptr<QWidget> load(QUiLoader& loader, const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return std::unique_ptr<QWidget>(loader.load(&file));
}

// How many colours the widget shows: an empty grey box has one or two, the panel many.
int coloursOf(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6) return 2;

    QWidget compiled;
    Ui::OperatorForm ui;
    ui.setupUi(&compiled);
    check(ui.diagnostics->temp() == 2, "uic: Temp from the form");
    check(!ui.diagnostics->modalReports(), "uic: modalReports from the form");
    QWidget compiledDefault;
    Ui::DefaultForm uiDefault;
    uiDefault.setupUi(&compiledDefault);
    check(uiDefault.diagnostics->modalReports(), "uic: reports in a box by default");

    QUiLoader loader;
    check(loader.availableWidgets().contains(QStringLiteral("ver2::Ver2Widget")),
          "QUiLoader offers ver2::Ver2Widget through the plugin");
    std::unique_ptr<QWidget> loaded = load(loader, argv[1]);
    check(loaded != nullptr, "QUiLoader loads the form");
    if (loaded) {
        auto* panel = loaded->findChild<ver2::Ver2Widget*>(QStringLiteral("diagnostics"));
        check(panel != nullptr, "QUiLoader: the panel is a ver2::Ver2Widget");
        if (panel) {
            check(panel->temp() == 2, "QUiLoader: Temp from the form");
            check(!panel->modalReports(), "QUiLoader: modalReports from the form");
        }
    }
    // A wrong property type: the form loads, the property keeps its value, Qt warns.
    std::unique_ptr<QWidget> wrong = load(loader, argv[2]);
    check(wrong != nullptr, "QUiLoader loads the form with the wrong type");
    if (wrong) {
        auto* panel = wrong->findChild<ver2::Ver2Widget*>(QStringLiteral("diagnostics"));
        check(panel != nullptr && panel->temp() == 0, "wrong type: Temp stays 0");
    }
    // A form that leaves modalReports alone: reports in a box, as with uic.
    std::unique_ptr<QWidget> plain = load(loader, argv[3]);
    auto* plainPanel =
        plain ? plain->findChild<ver2::Ver2Widget*>(QStringLiteral("diagnostics")) : nullptr;
    check(plainPanel != nullptr, "QUiLoader loads the form without modalReports");
    if (plainPanel) {
        check(plainPanel->temp() == 3, "QUiLoader: Temp 3 from the plain form");
        check(plainPanel->modalReports(), "QUiLoader: reports in a box by default, as with uic");
        check(plainPanel->verzeichnis().isEmpty(), "QUiLoader: no preview outside Designer");
    }

    // What Qt Designer's widget box shows.
    QPluginLoader plugin(QString::fromLocal8Bit(argv[4]));
    auto* offer = qobject_cast<QDesignerCustomWidgetInterface*>(plugin.instance());
    check(offer != nullptr, "the plugin is a QDesignerCustomWidgetInterface");
    if (offer) {
        check(offer->name() == QLatin1String("ver2::Ver2Widget"), "plugin: class name");
        check(offer->group() == QLatin1String("Ver2"), "plugin: group Ver2");
        check(offer->includeFile() == QLatin1String("ver2/Ver2Widget.h"), "plugin: include");
        check(!offer->toolTip().isEmpty() && !offer->icon().isNull(), "plugin: tooltip, icon");
        check(offer->domXml().contains(QLatin1String("<header location=\"global\">")),
              "plugin: the form includes <ver2/Ver2Widget.h>");
        std::unique_ptr<QWidget> made(offer->createWidget(nullptr));
        auto* bare = qobject_cast<ver2::Ver2Widget*>(made.get());
        check(bare != nullptr, "plugin: creates the panel");
        check(!offer->isInitialized(), "plugin: not initialised outside Designer");
        // Inside Designer (it calls initialize): no box, and a preview of the panel with the
        // installed sample pictures and values instead of an empty grey box.
        offer->initialize(nullptr);
        check(offer->isInitialized(), "plugin: initialised by Designer");
        std::unique_ptr<QWidget> designed(offer->createWidget(nullptr));
        auto* preview = qobject_cast<ver2::Ver2Widget*>(designed.get());
        check(preview != nullptr, "plugin in Designer: creates the panel");
        if (bare && preview) {
            check(!preview->modalReports(), "plugin in Designer: no modal box");
            const QString samples = QString::fromLocal8Bit(argv[5]) + QStringLiteral("/install/");
            check(QFileInfo(preview->verzeichnis()).canonicalFilePath() ==
                      QFileInfo(samples).canonicalFilePath(),
                  "plugin in Designer: the installed sample installation");
            check(preview->bildInit() && preview->bildShow(), "plugin in Designer: laid out");
            const int shown = coloursOf(*preview);
            const int empty = coloursOf(*bare);
            std::printf("colours: preview %d, without preview %d\n", shown, empty);
            check(shown > 16 && shown > empty * 4, "plugin in Designer: pictures, not a grey box");
            check(!qEnvironmentVariable("Temp").isEmpty(), "plugin in Designer: sample values");
        }
    }
    return failures == 0 ? 0 : 1;
}
