// SPDX-License-Identifier: Apache-2.0
// A host of the installed widget: places the panel on its screen, sets the properties through
// Qt's property system, takes the reports by signal and prints what it saw, one line each:
//   size W H / temp N / report TEXT / check FAILED: what
// Arguments: the picture base (Verzeichnis). Exit 0 when every check held.
#include <ver2/Ver2Widget.h>

#include <QApplication>
#include <QMetaObject>
#include <QVBoxLayout>
#include <cstdio>

namespace {
int failures = 0;
void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("check FAILED: %s\n", what);
        ++failures;
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) return 2;

    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* panel = new ver2::Ver2Widget(&screen);
    panel->setObjectName(QStringLiteral("diagnostics"));
    layout->addWidget(panel);
    QObject* asObject = panel;
    check(qobject_cast<ver2::Ver2Widget*>(asObject) == panel, "qobject_cast");
    check(screen.findChild<ver2::Ver2Widget*>(QStringLiteral("diagnostics")) == panel, "findChild");
    check(panel->modalReports(), "the modal box is the default");

    // Reports by the signal alone: no box may open (it would stop this program here).
    QObject::connect(panel, &ver2::Ver2Widget::reported, [](const QString& text) {
        std::printf("report %s\n", text.toUtf8().constData());
    });
    check(panel->setProperty("modalReports", false), "modalReports is a property");

    check(panel->setProperty("Verzeichnis", QString::fromLocal8Bit(argv[1])), "Verzeichnis");
    check(panel->property("Verzeichnis").toString() == QString::fromLocal8Bit(argv[1]),
          "Verzeichnis reads back");
    check(panel->setProperty("BildInit", true), "BildInit");
    check(panel->setProperty("BildShow", true), "BildShow");
    check(panel->property("BildShow").toBool(), "BildShow reads back");
    check(panel->setProperty("Temp", 3), "Temp");
    // Outside the 16-bit range: refused with a warning, the value stays.
    panel->setProperty("Temp", 70000);
    panel->setProperty("Temp", -40000);
    std::printf("temp %d\n", panel->property("Temp").toInt());
    check(QMetaObject::invokeMethod(panel, "setDatenLesen", Q_ARG(bool, true)),
          "setDatenLesen is a slot");
    screen.show();
    QApplication::processEvents();
    std::printf("size %d %d\n", panel->width(), panel->height());
    return failures == 0 ? 0 : 1;
}
