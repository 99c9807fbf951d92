#include "Ver2DesignerPlugin.h"

#include <ver2/Ver2Widget.h>

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QtDebug>

namespace ver2 {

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
QWidget* Ver2DesignerPlugin::createWidget(QWidget* parent) {
    auto* panel = new Ver2Widget(parent);
    // A modal box would block the designer while a form is edited; its reports go to the log.
    panel->setModalReports(false);
    QObject::connect(panel, &Ver2Widget::reported, panel,
                     [](const QString& text) { qWarning("Ver2: %s", qUtf8Printable(text)); });
    return panel;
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
