#pragma once
// The diagnostics panel as a widget a Qt host places on its screen.
//
//   ver2::Ver2Widget panel(parentWidget);
//   panel.setVerzeichnis("/opt/panel/");  // base of the pictures, with a trailing separator
//   panel.setBildInit(true);              // lay out for this screen
//   panel.setBildShow(true);              // background picture
//   panel.setTemp(1); panel.setDatenLesen(true);  // as often as the display should follow
//
// The widget sizes itself to the panel's layout. Calls that arrive while the panel shows a
// report box are held back and served after the box is closed.
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

namespace ver2 {

class Ver2;
class QtToolkit;
class MessageBox;

class Ver2Widget : public QWidget {
  public:
    struct Options {
        MessageBox* messageBox = nullptr;   // reports; default a modal box with one OK button
        std::optional<QSize> screenPixels;  // screen size to lay out for; default the real one
    };
    explicit Ver2Widget(QWidget* parent = nullptr);
    Ver2Widget(QWidget* parent, Options options);
    ~Ver2Widget() override;

    void setVerzeichnis(const QString& directory);
    QString verzeichnis();
    void setBildInit(bool value);
    bool bildInit();
    void setBildShow(bool value);
    bool bildShow();
    void setTemp(int16_t cabinetStatus);
    int16_t temp();
    void setDatenLesen(bool value);  // refreshes; the value is ignored

    Ver2& panel();
    QtToolkit& toolkit();
    QSize sizeHint() const override;

  private:
    struct Parts;
    std::unique_ptr<Parts> d_;
};

}  // namespace ver2
