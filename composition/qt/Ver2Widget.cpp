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
        composed_->queue.submit({CallKind::Refresh, 0, std::move(call)});
    });
    kit.surface->onResized = [this](QSize size) { setFixedSize(size); };
    setFixedSize(kit.surface->pixelRect().size());
}

Ver2Widget::~Ver2Widget() = default;

// Every entry into the panel goes through the queue; getters only copy fields and are
// answered at once, also while a box is open. Each change signal follows a set that changed the
// value, once the set has run.
void Ver2Widget::setVerzeichnis(const QString& directory) {
    composed_->set(propertyOf(Ver2::kVerzeichnis), directory.toStdString(),
                   [this] { Q_EMIT verzeichnisChanged(); });
}
QString Ver2Widget::verzeichnis() const {
    return QString::fromStdString(composed_->panel->Verzeichnis());
}
void Ver2Widget::setBildInit(bool value) {
    composed_->set(propertyOf(Ver2::kBildInit), value, [this] { Q_EMIT bildInitChanged(); });
}
bool Ver2Widget::bildInit() const {
    return composed_->panel->BildInit();
}
void Ver2Widget::setBildShow(bool value) {
    composed_->set(propertyOf(Ver2::kBildShow), value, [this] { Q_EMIT bildShowChanged(); });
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
    composed_->set(propertyOf(Ver2::kTemp), static_cast<int16_t>(cabinetStatus),
                   [this] { Q_EMIT tempChanged(); });
}
int Ver2Widget::temp() const {
    return composed_->panel->Temp();
}
void Ver2Widget::setDatenLesen(bool value) {
    composed_->set(propertyOf(Ver2::kDatenLesen), value);
}
bool Ver2Widget::modalReports() const {
    return composed_->reports.modal;
}
void Ver2Widget::setModalReports(bool modal) {
    if (modal == composed_->reports.modal) return;
    composed_->reports.modal = modal;
    Q_EMIT modalReportsChanged();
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
