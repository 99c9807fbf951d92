// SPDX-License-Identifier: Apache-2.0
#pragma once
// The ways a host ends, shared by the exit-order hosts of the widget, the form and the QML type.
// Each order reaches its end as soon after the panel is made as a host can, where the panel's
// own start-up work is most likely still under way:
//   leaked           returns from main with the application on its stack; what the host made
//                    (window, form, engine) is never deleted, as many tools do
//   app-first        the operator closes the window, which ends the event loop; the application
//                    object is destroyed first, what the host made after it (as with a window
//                    held by a pointer declared before the application). Qt itself needs the
//                    window closed by then: a bare QWidget still shown crashes when deleted after
//                    the application.
//   exit-in-slot     exit(0) from a slot while the event loop runs
//   quit-in-refresh  the first refresh reports into the modal box (the values file is missing),
//                    and the host quits its event loop while that box is open, then returns
// Prints "ok ORDER" when the host reached its end; returns the exit status of main.
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

struct HostParts {
    std::function<void()> show;     // shows the window
    std::function<void()> close;    // closes it, as the operator does
    std::function<void()> destroy;  // deletes what the host made
    // Shows the reports in the modal box, quits the event loop soon after the first one and
    // asks for the first refresh once the loop runs; then tells how many reports came.
    std::function<void()> refreshAndQuit;
    std::function<int()> reports;
};

template <class App>
int endHost(const QByteArray& order, std::unique_ptr<App>& app, const HostParts& host) {
    if (order == "leaked") {
        std::printf("ok leaked\n");
        return 0;
    }
    host.show();
    if (order == "app-first") {
        QTimer::singleShot(0, app.get(), host.close);
        app->exec();
        app.reset();
        host.destroy();
        std::printf("ok app-first\n");
        return 0;
    }
    if (order == "exit-in-slot") {
        QTimer::singleShot(0, [] {
            std::printf("ok exit-in-slot\n");
            std::fflush(stdout);
            std::exit(0);
        });
        app->exec();
        return 1;  // exit() never returns here
    }
    if (order == "quit-in-refresh") {
        host.refreshAndQuit();
        app->exec();
        if (host.reports() == 0) {
            std::fprintf(stderr, "the first refresh reported nothing\n");
            return 1;
        }
        host.destroy();
        std::printf("ok quit-in-refresh\n");
        return 0;
    }
    std::fprintf(stderr, "unknown order %s\n", order.constData());
    return 2;
}
