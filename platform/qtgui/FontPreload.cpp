// SPDX-License-Identifier: Apache-2.0
#include "platform/qtgui/FontPreload.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace ver2 {

namespace {

std::mutex& guard() {
    static std::mutex m;  // trivially destructible: usable in every teardown hook
    return m;
}
QThread* worker = nullptr;                       // the running worker, under guard()
const QCoreApplication* preloadedFor = nullptr;  // the application it was started for

// Waits for the worker, if one runs.
void waitForFontDatabase() {
    std::unique_ptr<QThread> done;
    {
        const std::lock_guard<std::mutex> lock(guard());
        done.reset(worker);
        worker = nullptr;
    }
    if (done) done->wait();
}

// The application goes: its database with it, so a next application loads its own again.
void waitAtApplicationEnd() {
    waitForFontDatabase();
    const std::lock_guard<std::mutex> lock(guard());
    preloadedFor = nullptr;
}

}  // namespace

void preloadFontDatabase() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || QCoreApplication::closingDown()) return;
    if (app->thread() != QThread::currentThread()) return;
    const std::lock_guard<std::mutex> lock(guard());
    if (preloadedFor == app || worker != nullptr) return;
    preloadedFor = app;
    // exit() destroys static objects in the reverse order of their making, interleaved with the
    // functions registered by atexit(). The font database's own static parts are made here, on
    // this thread, before the waiting function is registered, so at exit() the worker is waited
    // for before they are destroyed.
    static const bool registered = [] {
        (void)QFontDatabase::applicationFontFamilies(-1);
        return std::atexit(waitForFontDatabase) == 0;
    }();
    (void)registered;
    // Run by ~QGuiApplication before it takes the platform's font database down; registered for
    // every application anew, since each one runs and forgets its list.
    qAddPostRoutine(waitAtApplicationEnd);
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, waitForFontDatabase);
    worker = QThread::create([] { QFontDatabase::families(); });
    worker->start();
}

}  // namespace ver2
