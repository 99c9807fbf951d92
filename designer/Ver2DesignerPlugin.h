// SPDX-License-Identifier: Apache-2.0
#pragma once
// Offers ver2::Ver2Widget in Qt Designer's widget box, in the group "Ver2".
//
// Inside Qt Designer (which calls initialize(); QUiLoader does not) a new panel is a preview:
// the panel's layout with the installed sample installation's pictures and values, and its
// reports go to the log instead of a modal box that would block the editor. A form loaded at
// run time through QUiLoader gets the widget's own defaults, as a form compiled by uic does.
#include <QObject>
#include <QTemporaryDir>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

namespace ver2 {

class Ver2DesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

  public:
    explicit Ver2DesignerPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;

  private:
    void preview(class Ver2Widget* panel);

    bool insideDesigner_ = false;
    std::unique_ptr<QTemporaryDir> values_;  // the preview's fresh copy of the sample values
};

}  // namespace ver2
