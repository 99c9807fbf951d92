// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickMessageBox.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtDebug>
#include <memory>

namespace ver2 {

QuickMessageBox::QuickMessageBox(QQuickItem* anchor, QUrl source)
    : anchor_(anchor), source_(std::move(source)) {}

void QuickMessageBox::show(const std::string& text) {
    const QString line = QString::fromStdString(text);
    // The anchor is a guarded pointer and reads as null once the item is destroyed.
    QQmlEngine* engine = anchor_ ? qmlEngine(anchor_) : nullptr;
    if (engine == nullptr) {
        // Outside a QML engine there is no scene to show a box in; the line is not lost.
        qWarning().noquote() << "Ver2:" << line;
        return;
    }
    QQmlComponent component(engine, source_);
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"text", line}}));
    // Null both when the component failed to build and when its root is not a window; the text
    // then goes to the log.
    auto* box = qobject_cast<QQuickWindow*>(made.get());
    if (box == nullptr) {
        qWarning().noquote() << "Ver2: the report box cannot be shown:" << component.errorString()
                             << line;
        return;
    }
    box->setObjectName(QStringLiteral("Ver2Report"));
    if (anchor_ && anchor_->window()) box->setTransientParent(anchor_->window());
    QEventLoop loop;
    // The loop is the connection's receiver, so the connection ends with it, before the box is
    // destroyed.
    QObject::connect(box, &QWindow::visibleChanged, &loop, [&loop](bool visible) {
        if (!visible) loop.quit();
    });
    // Set before the box is shown, so that close() can reach it while the loop runs.
    open_ = box;
    box->show();
    box->requestActivate();
    // A box that is already hidden again must not enter the loop: its quit() came too early to
    // count, and nothing else here would end the wait.
    if (box->isVisible()) loop.exec();
    open_ = nullptr;
}

void QuickMessageBox::close() {
    if (open_) open_->close();
}

}  // namespace ver2
