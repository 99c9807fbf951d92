// The form holding the panel, loaded twice: compiled by uic, and at run time through QUiLoader
// with the installed Designer plugin; and what the plugin offers Qt Designer. Arguments:
// form.ui, a form whose Temp has a wrong type, the installed plugin. Prints
// "check FAILED: what" for each failed check; exit 0 when all held.
#include <ver2/Ver2Widget.h>

#include <QApplication>
#include <QFile>
#include <QPluginLoader>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <cstdio>
#include <memory>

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
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) return 2;

    QWidget compiled;
    Ui::OperatorForm ui;
    ui.setupUi(&compiled);
    check(ui.diagnostics->temp() == 2, "uic: Temp from the form");
    check(!ui.diagnostics->modalReports(), "uic: modalReports from the form");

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

    // What Qt Designer's widget box shows.
    QPluginLoader plugin(QString::fromLocal8Bit(argv[3]));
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
        check(qobject_cast<ver2::Ver2Widget*>(made.get()) != nullptr, "plugin: creates the panel");
    }
    return failures == 0 ? 0 : 1;
}
