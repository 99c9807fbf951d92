/*
 * Wraps the panel in a QWidget that a host can place and drive through plain setters and getters.
 * The widget builds the services, the toolkit and the panel in one go, with itself as host of the
 * toolkit's elements. Setters wrap their work in a closure and hand it to a queue, and the scroll
 * bar's notifications take the same way, while getters read the panel directly. The widget's size
 * follows the surface.
 */
#include "platform/qt/Ver2Widget.h"

#include "panel/Ver2.h"
#include "platform/SystemServices.h"
#include "platform/qt/HostCallQueue.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtPictureLoader.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtToolkit.h"

namespace ver2 {

namespace {
// A screen that cannot tell its scale gets the default of 15 twips per pixel, so 1500 twips become
// 100 pixels.
TwipsScale scaleOf(Screen& screen) {
    try {
        return TwipsScale{screen.twipsPerPixelX(), screen.twipsPerPixelY()};
    } catch (const Failure&) {
        return TwipsScale{};
    }
}
}  // namespace

// Members are built in declaration order: the screen must exist before the toolkit asks it for the
// scale, and the panel takes references to the others. Destruction runs backwards, so the panel
// goes first.
struct Ver2Widget::Parts {
    Parts(QWidget* self, const Options& o)
        : screen(self, o.screenPixels),
          box(self),
          toolkit(self, scaleOf(screen)),
          panel(std::make_unique<Ver2>(Platform{
              toolkit, o.messageBox ? *o.messageBox : box, screen, pictures, services.files,
              services.scripting, services.clock, services.profile, services.environment})) {}
    QtScreen screen;
    QtMessageBox box;
    QtPictureLoader pictures;
    SystemServices services;
    QtToolkit toolkit;
    HostCallQueue queue;
    std::unique_ptr<Ver2> panel;  // last: its elements belong to the toolkit above
};

Ver2Widget::Ver2Widget(QWidget* parent) : Ver2Widget(parent, Options{}) {}

Ver2Widget::Ver2Widget(QWidget* parent, Options options) : QWidget(parent) {
    d_ = std::make_unique<Parts>(this, options);
    QtToolkit& kit = d_->toolkit;
    kit.setDeliveryGate([this](std::function<void()> call) {
        d_->queue.submit({HostCallQueue::Kind::Refresh, 0, std::move(call)});
    });
    // Attached only after the panel was built, so the size the surface already has is applied by
    // hand below.
    kit.surface->onResized = [this](QSize size) { setFixedSize(size); };
    setFixedSize(kit.surface->pixelRect().size());
}

Ver2Widget::~Ver2Widget() = default;

// Every entry into the panel goes through the queue; getters only copy fields and are
// answered at once, also while a box is open.
void Ver2Widget::setVerzeichnis(const QString& directory) {
    // Captured by value, since the queued call may run after the caller's string is gone.
    const std::string value = directory.toStdString();
    d_->queue.submit({HostCallQueue::Kind::SetValue, Ver2::kVerzeichnis,
                      [this, value] { d_->panel->setVerzeichnis(value); }});
}
// While a setter's call is still held back, this returns the earlier value.
QString Ver2Widget::verzeichnis() {
    return QString::fromStdString(d_->panel->Verzeichnis());
}
void Ver2Widget::setBildInit(bool value) {
    d_->queue.submit({HostCallQueue::Kind::Initialise, Ver2::kBildInit,
                      [this, value] { d_->panel->setBildInit(value); }});
}
bool Ver2Widget::bildInit() {
    return d_->panel->BildInit();
}
void Ver2Widget::setBildShow(bool value) {
    d_->queue.submit({HostCallQueue::Kind::Initialise, Ver2::kBildShow,
                      [this, value] { d_->panel->setBildShow(value); }});
}
bool Ver2Widget::bildShow() {
    return d_->panel->BildShow();
}
void Ver2Widget::setTemp(int16_t cabinetStatus) {
    d_->queue.submit({HostCallQueue::Kind::SetValue, Ver2::kTemp,
                      [this, cabinetStatus] { d_->panel->setTemp(cabinetStatus); }});
}
int16_t Ver2Widget::temp() {
    return d_->panel->Temp();
}
void Ver2Widget::setDatenLesen(bool value) {
    d_->queue.submit({HostCallQueue::Kind::Refresh, Ver2::kDatenLesen,
                      [this, value] { d_->panel->setDatenLesen(value); }});
}

// Calls made through this reference do not pass the queue.
Ver2& Ver2Widget::panel() {
    return *d_->panel;
}
QtToolkit& Ver2Widget::toolkit() {
    return d_->toolkit;
}
QSize Ver2Widget::sizeHint() const {
    return d_->toolkit.surface->pixelRect().size();
}

}  // namespace ver2
