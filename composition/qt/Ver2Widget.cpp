// SPDX-License-Identifier: Apache-2.0
#include "ver2/Ver2Widget.h"

#include <QtDebug>
#include <limits>

#include "composition/qt/Ver2WidgetOptions.h"
#include "composition/qtgui/QtComposition.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtToolkit.h"

namespace ver2 {

struct Ver2Widget::Composed : QtComposition<QtScreen, QtMessageBox, QtToolkit> {
    Composed(Ver2Widget* self, const Options& o)
        : QtComposition(
              self, "Ver2Widget", [&] { return QtScreen(self, o.screenPixels); },
              [self] { return QtMessageBox(self); }, o.messageBox) {}
};

Ver2Widget::Ver2Widget(QWidget* parent) : Ver2Widget(parent, Options{}) {}

Ver2Widget::Ver2Widget(QWidget* parent, const Options& options) : QWidget(parent) {
    composed_ = std::make_unique<Composed>(this, options);
    QtToolkit& kit = composed_->toolkit;
    kit.setDeliveryGate([this](std::function<void()> call) {
        composed_->queue.submit({HostCallQueue::Kind::Refresh, 0, std::move(call)});
    });
    kit.surface->onResized = [this](QSize size) { setFixedSize(size); };
    setFixedSize(kit.surface->pixelRect().size());
}

Ver2Widget::~Ver2Widget() = default;

// Every entry into the panel goes through the queue; getters only copy fields and are
// answered at once, also while a box is open.
void Ver2Widget::setVerzeichnis(const QString& directory) {
    const std::string value = directory.toStdString();
    composed_->queue.submit({HostCallQueue::Kind::SetValue, Ver2::kVerzeichnis,
                             [this, value] { composed_->panel->setVerzeichnis(value); }});
}
QString Ver2Widget::verzeichnis() const {
    return QString::fromStdString(composed_->panel->Verzeichnis());
}
void Ver2Widget::setBildInit(bool value) {
    composed_->queue.submit({HostCallQueue::Kind::Initialise, Ver2::kBildInit,
                             [this, value] { composed_->panel->setBildInit(value); }});
}
bool Ver2Widget::bildInit() const {
    return composed_->panel->BildInit();
}
void Ver2Widget::setBildShow(bool value) {
    composed_->queue.submit({HostCallQueue::Kind::Initialise, Ver2::kBildShow,
                             [this, value] { composed_->panel->setBildShow(value); }});
}
bool Ver2Widget::bildShow() const {
    return composed_->panel->BildShow();
}
void Ver2Widget::setTemp(int cabinetStatus) {
    // The property is 16 bits wide; a wider value from setProperty or a form is refused
    // rather than cut.
    if (cabinetStatus < std::numeric_limits<int16_t>::min() ||
        cabinetStatus > std::numeric_limits<int16_t>::max()) {
        qWarning("ver2::Ver2Widget: Temp %d is outside -32768..32767; it stays %d", cabinetStatus,
                 temp());
        return;
    }
    const auto value = static_cast<int16_t>(cabinetStatus);
    composed_->queue.submit({HostCallQueue::Kind::SetValue, Ver2::kTemp,
                             [this, value] { composed_->panel->setTemp(value); }});
}
int Ver2Widget::temp() const {
    return composed_->panel->Temp();
}
void Ver2Widget::setDatenLesen(bool value) {
    composed_->queue.submit({HostCallQueue::Kind::Refresh, Ver2::kDatenLesen,
                             [this, value] { composed_->panel->setDatenLesen(value); }});
}
bool Ver2Widget::modalReports() const {
    return composed_->reports.modal;
}
void Ver2Widget::setModalReports(bool modal) {
    composed_->reports.modal = modal;
}

Ver2& ProjectVer2Widget::panel() {
    return *composed_->panel;
}
QtToolkit& ProjectVer2Widget::toolkit() {
    return composed_->toolkit;
}
QSize Ver2Widget::sizeHint() const {
    return composed_->toolkit.surface->pixelRect().size();
}

}  // namespace ver2
