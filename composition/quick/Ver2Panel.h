// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Ver2 diagnostics panel as a Qt Quick item, the QML type Ver2Panel of the module Ver2:
//
//   import Ver2
//   Ver2Panel {
//       id: panel
//       verzeichnis: "/usr/share/ver2/"   // base of the pictures, trailing separator
//       bildInit: true                    // lay out for this screen
//       bildShow: true                    // background picture
//       temp: cabinet.status              // the cabinet's status ...
//   }
//   Timer { interval: 1000; running: true; repeat: true; onTriggered: panel.datenLesen() }
//
// The four properties are the panel's own (Verzeichnis, BildInit, BildShow, Temp) and the method
// datenLesen() is its DatenLesen. While the item is being created the properties are collected
// and, once it is complete, handed to the panel in the order a host must keep: verzeichnis,
// bildInit, bildShow, temp, whatever order the QML file names them in; from then on each
// assignment is one call into the panel. A Boolean property runs its work at every assignment,
// whatever the value.
//
// Every report of the panel is emitted as reported(text). By default it is also shown in a modal
// dialog window with one OK button, and host calls and scroll moves that arrive while it is open
// are held back and carried out once it is closed; modalReports: false leaves the reports to the
// signal. The item sizes itself (implicitWidth, implicitHeight) to the panel's layout.
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "composition/hostcalls/HostCallQueue.h"
#include "platform/Variant.h"

namespace ver2 {

class Ver2Panel : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Ver2Panel)
    Q_PROPERTY(QString verzeichnis READ verzeichnis WRITE setVerzeichnis NOTIFY verzeichnisChanged)
    Q_PROPERTY(bool bildInit READ bildInit WRITE setBildInit NOTIFY bildInitChanged)
    Q_PROPERTY(bool bildShow READ bildShow WRITE setBildShow NOTIFY bildShowChanged)
    // A whole number in -32768..32767; anything else is refused with a warning and the value
    // stays (a number with a fraction is rounded to the nearest, halves to even).
    Q_PROPERTY(QVariant temp READ temp WRITE setTemp NOTIFY tempChanged)
    Q_PROPERTY(bool modalReports READ modalReports WRITE setModalReports NOTIFY modalReportsChanged)

  public:
    explicit Ver2Panel(QQuickItem* parent = nullptr);
    ~Ver2Panel() override;

    QString verzeichnis() const;
    void setVerzeichnis(const QString& directory);
    bool bildInit() const;
    void setBildInit(bool value);
    bool bildShow() const;
    void setBildShow(bool value);
    QVariant temp() const;
    void setTemp(const QVariant& cabinetStatus);
    bool modalReports() const;
    void setModalReports(bool modal);

    // Refreshes from the values file.
    Q_INVOKABLE void datenLesen();

  Q_SIGNALS:
    void reported(const QString& text);
    void verzeichnisChanged();
    void bildInitChanged();
    void bildShowChanged();
    void tempChanged();
    void modalReportsChanged();

  protected:
    void componentComplete() override;

  private:
    struct Parts;
    // One set of a property, through the queue, while the item lives; `changed` is emitted
    // once it has run when it changed the value a host reads back.
    void set(const PropertyInfo& property, Variant value, void (Ver2Panel::*changed)() = nullptr);

    std::shared_ptr<Parts> d_;
    // What was assigned while the item was being created, handed over in the host order.
    struct Early {
        std::optional<QString> verzeichnis;
        std::optional<bool> bildInit, bildShow;
        std::optional<int16_t> temp;
        bool refresh = false;
    } early_;
};

}  // namespace ver2
