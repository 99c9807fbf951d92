// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Ver2 diagnostics panel as a widget a Qt host places on one of its screens.
//
//   #include <ver2/Ver2Widget.h>
//
//   auto* panel = new ver2::Ver2Widget(hostScreen);
//   panel->setVerzeichnis("/usr/share/ver2/");  // base of the pictures, trailing separator
//   panel->setBildInit(true);                   // lay out for this screen
//   panel->setBildShow(true);                   // background picture
//   panel->setTemp(1);                          // the cabinet's status ...
//   panel->setDatenLesen(true);                 // ... and a refresh, as often as wanted
//
// The five properties of the panel are Qt properties under their own names (Verzeichnis,
// BildInit, BildShow, Temp; DatenLesen is the slot setDatenLesen), so a .ui form or
// QObject::setProperty sets them as the calls above do, and each readable one has a change
// signal (verzeichnisChanged, ...) for bindings and hosts that watch it. The widget sizes itself to
// the panel's layout.
//
// Every report of the panel is emitted as reported(text). By default it is also shown in a
// modal box with one OK button, and host calls that arrive while the box is open are held back
// and carried out once it is closed; setModalReports(false) leaves the reports to the signal.
//
// Needs Qt 6 Widgets and C++17; link Ver2::Widget (CMake) or ver2-widget (pkg-config).
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "ver2/ver2_widget_export.h"

namespace ver2 {

class VER2_WIDGET_EXPORT Ver2Widget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Verzeichnis READ verzeichnis WRITE setVerzeichnis NOTIFY verzeichnisChanged)
    Q_PROPERTY(bool BildInit READ bildInit WRITE setBildInit NOTIFY bildInitChanged)
    Q_PROPERTY(bool BildShow READ bildShow WRITE setBildShow NOTIFY bildShowChanged)
    Q_PROPERTY(int Temp READ temp WRITE setTemp NOTIFY tempChanged)
    Q_PROPERTY(bool modalReports READ modalReports WRITE setModalReports NOTIFY modalReportsChanged)

  public:
    explicit Ver2Widget(QWidget* parent = nullptr);
    ~Ver2Widget() override;

    QString verzeichnis() const;
    bool bildInit() const;
    bool bildShow() const;
    int temp() const;
    bool modalReports() const;
    QSize sizeHint() const override;

  public Q_SLOTS:
    void setVerzeichnis(const QString& directory);
    void setBildInit(bool value);
    void setBildShow(bool value);
    // The cabinet's status, a 16-bit value: outside -32768..32767 it is refused with a warning
    // and the previous value stays.
    void setTemp(int cabinetStatus);
    void setDatenLesen(bool value = true);  // refreshes; the value is ignored
    void setModalReports(bool modal);

  Q_SIGNALS:
    void reported(const QString& text);
    // Each readable property's change, once the set that changed it has run (a set held back
    // while a report box is open signals when it is carried out); a set to the same value
    // signals nothing.
    void verzeichnisChanged();
    void bildInitChanged();
    void bildShowChanged();
    void tempChanged();
    void modalReportsChanged();

  private:
    // The project's own programs and tests make the widget with options of their own and reach
    // the panel inside it through ProjectVer2Widget; none of that is part of this interface.
    friend class ProjectVer2Widget;
    struct Options;
    Ver2Widget(QWidget* parent, const Options& options);

    struct Composed;  // the panel with the Qt elements and the system's services
    std::unique_ptr<Composed> composed_;
};

}  // namespace ver2
