// SPDX-License-Identifier: Apache-2.0
#pragma once
// The parts of one panel in a Qt host, the widget's and the QML type's alike, in the order they
// are made and the reverse one they go: the screen it is on, its report box, where its reports
// go (SignallingReports.h), its picture loader and system services, the toolkit that makes its
// elements at the screen's scale, the queue of host calls, and last the panel, whose elements
// belong to the toolkit above. The host object has the signal reported(QString).
#include <functional>
#include <memory>
#include <utility>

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

// Sets one property of the panel by its table entry and tells whether the value a host reads
// back changed, so that a host's change signal follows only a real change (a set-only property
// tells false).
inline bool setPanelProperty(Ver2& panel, const PropertyInfo& p, const Variant& value) {
    if (!p.readable) {
        panel.invoke(p.dispid, Access::Put, value);
        return false;
    }
    const Variant before = panel.invoke(p.dispid, Access::Get);
    panel.invoke(p.dispid, Access::Put, value);
    return panel.invoke(p.dispid, Access::Get) != before;
}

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

    // One set of a property from the host, through the queue; `changed` runs once the set has
    // run, when it changed the value a host reads back.
    void set(const PropertyInfo& p, Variant value, std::function<void()> changed = {}) {
        queue.submit(HostCallQueue::setOf(
            p, [this, &p, value = std::move(value), changed = std::move(changed)] {
                if (setPanelProperty(*panel, p, value) && changed) changed();
            }));
    }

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
