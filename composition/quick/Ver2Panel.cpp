// SPDX-License-Identifier: Apache-2.0
#include "composition/quick/Ver2Panel.h"

#include <QQmlInfo>
#include <QtDebug>
#include <cmath>
#include <limits>

#include "composition/qtgui/QtComposition.h"
#include "platform/quick/QuickMessageBox.h"
#include "platform/quick/QuickScreen.h"
#include "platform/quick/QuickToolkit.h"

namespace ver2 {

namespace {

// The report box's QML, compiled into the module.
const QUrl kReportBox(QStringLiteral("qrc:/Ver2/ReportBox.qml"));

// A whole number for Temp: a number (rounded to the nearest, halves to even) in the 16-bit
// range; nothing for text, Booleans, undefined, null and numbers outside the range.
std::optional<int16_t> cabinetStatusOf(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            break;
        default:
            return std::nullopt;
    }
    const double d = std::nearbyint(v.toDouble());
    if (!std::isfinite(d) || d < std::numeric_limits<int16_t>::min() ||
        d > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(d);
}

QString shown(const QVariant& v) {
    if (!v.isValid()) return QStringLiteral("undefined");
    if (v.isNull()) return QStringLiteral("null");
    if (v.typeId() == QMetaType::QString) return u'"' + v.toString() + u'"';
    return v.toString();
}

}  // namespace

struct Ver2Panel::Parts : QtComposition<QuickScreen, QuickMessageBox, QuickToolkit> {
    explicit Parts(Ver2Panel* self)
        : QtComposition(
              self, "Ver2Panel", [self] { return QuickScreen(self); },
              [self] { return QuickMessageBox(self, kReportBox); }) {}
};

Ver2Panel::Ver2Panel(QQuickItem* parent) : QQuickItem(parent), d_(std::make_shared<Parts>(this)) {
    const std::weak_ptr<Parts> weak = d_;
    QuickToolkit& kit = d_->toolkit;
    kit.setDeliveryGate([weak](std::function<void()> call) {
        const std::shared_ptr<Parts> p = weak.lock();
        if (!p || p->reports.gone) return;
        p->queue.submit({CallKind::Refresh, 0, [weak, call] {
                             const std::shared_ptr<Parts> q = weak.lock();
                             if (q && !q->reports.gone) call();
                         }});
    });
    kit.surface->onResized = [this, weak](QSize size) {
        const std::shared_ptr<Parts> p = weak.lock();
        if (p && !p->reports.gone) setImplicitSize(size.width(), size.height());
    };
    const QSize size = kit.surface->pixelRect().size();
    setImplicitSize(size.width(), size.height());
}

// A box left open when the item goes is closed; the call that showed it returns, finds the item
// gone and stops touching it: the parts live on until it has returned, calls held back are
// dropped, and later reports of that call go to the log.
Ver2Panel::~Ver2Panel() {
    d_->reports.gone = true;
    d_->box.close();
}

void Ver2Panel::set(const PropertyInfo& property, Variant value, void (Ver2Panel::*changed)()) {
    const std::shared_ptr<Parts> keep = d_;  // the parts outlive this call
    const std::weak_ptr<Parts> weak = d_;
    keep->queue.submit(
        HostCallQueue::setOf(property, [this, weak, &property, value = std::move(value), changed] {
            const std::shared_ptr<Parts> p = weak.lock();
            if (!p || p->reports.gone) return;
            if (setPanelProperty(*p->panel, property, value) && changed && !p->reports.gone)
                Q_EMIT(this->*changed)();
        }));
}

void Ver2Panel::componentComplete() {
    QQuickItem::componentComplete();
    // The host order, whatever order the QML file gave.
    Early early = std::move(early_);
    early_ = {};
    if (early.verzeichnis) setVerzeichnis(*early.verzeichnis);
    if (early.bildInit) setBildInit(*early.bildInit);
    if (early.bildShow) setBildShow(*early.bildShow);
    if (early.temp) setTemp(*early.temp);
    if (early.refresh) datenLesen();
}

// Getters only copy fields and are answered at once, also while a box is open. Each setter is
// one call into the panel through the queue; the change signal follows once it has run.
QString Ver2Panel::verzeichnis() const {
    return QString::fromStdString(d_->panel->Verzeichnis());
}

void Ver2Panel::setVerzeichnis(const QString& directory) {
    if (!isComponentComplete()) {
        early_.verzeichnis = directory;
        return;
    }
    set(propertyOf(Ver2::kVerzeichnis), directory.toStdString(), &Ver2Panel::verzeichnisChanged);
}

bool Ver2Panel::bildInit() const {
    return d_->panel->BildInit();
}

void Ver2Panel::setBildInit(bool value) {
    if (!isComponentComplete()) {
        early_.bildInit = value;
        return;
    }
    set(propertyOf(Ver2::kBildInit), value, &Ver2Panel::bildInitChanged);
}

bool Ver2Panel::bildShow() const {
    return d_->panel->BildShow();
}

void Ver2Panel::setBildShow(bool value) {
    if (!isComponentComplete()) {
        early_.bildShow = value;
        return;
    }
    set(propertyOf(Ver2::kBildShow), value, &Ver2Panel::bildShowChanged);
}

QVariant Ver2Panel::temp() const {
    return QVariant(static_cast<int>(d_->panel->Temp()));
}

void Ver2Panel::setTemp(const QVariant& cabinetStatus) {
    // The property is 16 bits wide: a value it cannot hold is refused rather than cut.
    const std::optional<int16_t> value = cabinetStatusOf(cabinetStatus);
    if (!value) {
        qmlWarning(this) << "temp takes a whole number in -32768..32767, not "
                         << shown(cabinetStatus) << "; it stays "
                         << (early_.temp ? *early_.temp : d_->panel->Temp());
        return;
    }
    if (!isComponentComplete()) {
        early_.temp = *value;
        return;
    }
    set(propertyOf(Ver2::kTemp), *value, &Ver2Panel::tempChanged);
}

void Ver2Panel::datenLesen() {
    if (!isComponentComplete()) {
        early_.refresh = true;
        return;
    }
    set(propertyOf(Ver2::kDatenLesen), true);
}

bool Ver2Panel::modalReports() const {
    return d_->reports.modal;
}

void Ver2Panel::setModalReports(bool modal) {
    if (modal == d_->reports.modal) return;
    d_->reports.modal = modal;
    Q_EMIT modalReportsChanged();
}

}  // namespace ver2
