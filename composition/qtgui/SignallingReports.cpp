// SPDX-License-Identifier: Apache-2.0
#include "composition/qtgui/SignallingReports.h"

#include <QtDebug>

#include "support/Guard.h"

namespace ver2 {

// Routes one report by the host's state when it arrives: a host marked gone or already destroyed
// gets only a log line, a live one the signal and perhaps the box.
SignallingReports::SignallingReports(QObject* host, const char* name,
                                     std::function<void(const QString&)> signal, MessageBox& box)
    : host_(host), name_(name), signal_(std::move(signal)), box_(box) {}

void SignallingReports::show(const std::string& text) {
    const QString line = QString::fromStdString(text);
    if (gone || host_.isNull()) {
        qWarning().noquote() << name_ << "(destroyed):" << line;
        return;
    }
    signal_(line);
    // Flags are read after the signal, since a handler may have changed them or begun destroying
    // the host.
    if (modal && !gone) box_.show(text);
}

TwipsScale scaleOf(Screen& screen) {
    TwipsScale scale{};
    // Both factors are assigned together, so a failed read leaves the default pair.
    Guard::attempt([&] { scale = TwipsScale{screen.twipsPerPixelX(), screen.twipsPerPixelY()}; });
    return scale;
}

}  // namespace ver2
