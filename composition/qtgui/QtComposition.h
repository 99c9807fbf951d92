// SPDX-License-Identifier: Apache-2.0
#pragma once
// The parts of one panel in a Qt host, the widget's and the QML type's alike, in the order they
// are made and the reverse one they go: the screen it is on, its report box, where its reports
// go (SignallingReports.h), its picture loader and system services, the toolkit that makes its
// elements at the screen's scale, the queue of host calls, and last the panel, whose elements
// belong to the toolkit above. The host object has the signal reported(QString).
#include <memory>

#include "composition/hostcalls/HostCallQueue.h"
#include "composition/qtgui/SignallingReports.h"
#include "panel/Ver2.h"
#include "platform/qtgui/QtPictureLoader.h"
#ifdef _WIN32
#include "platform/windows/WindowsServices.h"
#else
#include "platform/linux/LinuxServices.h"
#endif

namespace ver2 {

template <class ScreenT, class BoxT, class ToolkitT>
struct QtComposition {
    // `makeScreen` and `makeBox` make the screen and the box for the host; `chosen`, when given,
    // takes the reports instead of that box.
    template <class Host, class MakeScreen, class MakeBox>
    QtComposition(Host* host, const char* name, MakeScreen makeScreen, MakeBox makeBox,
                  MessageBox* chosen = nullptr)
        : screen(makeScreen()),
          box(makeBox()),
          reports(
              host, name, [host](const QString& text) { Q_EMIT host->reported(text); },
              chosen != nullptr ? *chosen : box),
          toolkit(host, scaleOf(screen)),
          panel(std::make_unique<Ver2>(Platform{toolkit, reports, screen, pictures, services.files,
                                                services.scripting, services.clock,
                                                services.profile, services.environment})) {}

    ScreenT screen;
    BoxT box;
    SignallingReports reports;
    QtPictureLoader pictures;
#ifdef _WIN32
    WindowsServices services;
#else
    LinuxServices services;
#endif
    ToolkitT toolkit;
    HostCallQueue queue;
    std::unique_ptr<Ver2> panel;  // last: its elements belong to the toolkit above
};

}  // namespace ver2
