// SPDX-License-Identifier: Apache-2.0
#include "Ver2DesignerPlugin.h"

#include <dlfcn.h>
#include <ver2/Ver2Widget.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QtDebug>

// Set by the build: the installed data directory relative to the installed plugin, and the
// source tree's examples for a plugin loaded from its build tree.
#ifndef VER2_DATA_FROM_PLUGIN
#define VER2_DATA_FROM_PLUGIN "../../../../../share/ver2"
#endif
#ifndef VER2_SOURCE_EXAMPLES
#define VER2_SOURCE_EXAMPLES ""
#endif

namespace ver2 {

namespace {

// The sample installation of the installation this plugin belongs to, else the source tree's;
// empty when there is neither.
QString sampleDir() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&sampleDir), &info) != 0 && info.dli_fname) {
        const QDir installed(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
                             QStringLiteral("/" VER2_DATA_FROM_PLUGIN "/examples"));
        if (installed.exists(QStringLiteral("install"))) return installed.absolutePath();
    }
    const QDir source(QStringLiteral(VER2_SOURCE_EXAMPLES));
    if (!source.path().isEmpty() && source.exists(QStringLiteral("install")))
        return source.absolutePath();
    return {};
}

}  // namespace

Ver2DesignerPlugin::Ver2DesignerPlugin(QObject* parent) : QObject(parent) {}

QString Ver2DesignerPlugin::name() const {
    return QStringLiteral("ver2::Ver2Widget");
}
QString Ver2DesignerPlugin::group() const {
    return QStringLiteral("Ver2");
}
QString Ver2DesignerPlugin::toolTip() const {
    return QStringLiteral("Ver2 diagnostics panel");
}
QString Ver2DesignerPlugin::whatsThis() const {
    return QStringLiteral(
        "The Ver2 diagnostics panel: the PC's cabinet, fans, voltages, CMOS battery, hard disk, "
        "temperature and UPS with the diagnostic messages. Set Verzeichnis, BildInit and "
        "BildShow here; the host sets Temp and calls setDatenLesen(true) to refresh.");
}
QString Ver2DesignerPlugin::includeFile() const {
    return QStringLiteral("ver2/Ver2Widget.h");
}
QIcon Ver2DesignerPlugin::icon() const {
    // A small status field in the panel's colours: grey frame, green, yellow and red lights.
    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(192, 192, 192));
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(0, 0, 21, 21);
    const QColor lights[] = {QColor(0, 160, 0), QColor(255, 255, 0), QColor(255, 0, 0)};
    for (int i = 0; i < 3; ++i) painter.fillRect(4, 3 + i * 6, 14, 4, lights[i]);
    return QIcon(pixmap);
}
bool Ver2DesignerPlugin::isContainer() const {
    return false;
}
bool Ver2DesignerPlugin::isInitialized() const {
    return insideDesigner_;
}
void Ver2DesignerPlugin::initialize(QDesignerFormEditorInterface*) {
    insideDesigner_ = true;
}
QWidget* Ver2DesignerPlugin::createWidget(QWidget* parent) {
    auto* panel = new Ver2Widget(parent);
    if (!insideDesigner_) return panel;
    // A modal box would block the designer while a form is edited; its reports go to the log.
    panel->setModalReports(false);
    QObject::connect(panel, &Ver2Widget::reported, panel,
                     [](const QString& text) { qWarning("Ver2: %s", qUtf8Printable(text)); });
    preview(panel);
    return panel;
}

// The panel as it will look: laid out, with the sample installation's background and status
// pictures, and the sample values file read once. Properties the form sets afterwards win.
void Ver2DesignerPlugin::preview(Ver2Widget* panel) {
    const QString samples = sampleDir();
    if (samples.isEmpty()) return;
    // The panel finds its values file through "Temp" (any case). Designer's own setting is
    // kept; otherwise a copy of the sample file, dated now so that it is not shown as stale.
    if (!qEnvironmentVariableIsSet("Temp") && !qEnvironmentVariableIsSet("TEMP")) {
        if (!values_) {
            values_ = std::make_unique<QTemporaryDir>();
            const QString copy = values_->filePath(QStringLiteral("MBDiagValues.ini"));
            if (!values_->isValid() ||
                !QFile::copy(samples + QStringLiteral("/values/MBDiagValues.ini"), copy))
                values_.reset();
            else
                QFile(copy).setFileTime(QDateTime::currentDateTime(),
                                        QFileDevice::FileModificationTime);
        }
        if (values_) qputenv("Temp", QFile::encodeName(values_->path()));
    }
    // Drive C of the sample installation gives the version lines their service pack.
    if (!qEnvironmentVariableIsSet("VER2_DRIVE_C"))
        qputenv("VER2_DRIVE_C", QFile::encodeName(samples + QStringLiteral("/drive-c")));
    panel->setVerzeichnis(samples + QStringLiteral("/install/"));
    panel->setBildInit(true);
    panel->setBildShow(true);
    panel->setTemp(1);
    panel->setDatenLesen(true);
}
QString Ver2DesignerPlugin::domXml() const {
    return QStringLiteral(R"(<ui language="c++">
 <widget class="ver2::Ver2Widget" name="diagnostics"/>
 <customwidgets>
  <customwidget>
   <class>ver2::Ver2Widget</class>
   <extends>QWidget</extends>
   <header location="global">ver2/Ver2Widget.h</header>
  </customwidget>
 </customwidgets>
</ui>
)");
}

}  // namespace ver2
