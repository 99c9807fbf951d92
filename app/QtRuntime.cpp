// SPDX-License-Identifier: Apache-2.0
#include "app/QtRuntime.h"

#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ver2 {

namespace {

namespace fs = std::filesystem;

// Prepares the process for Qt before a QApplication exists: a message filter goes in front of the
// previous handler, and a private runtime directory is made if the environment names none. One
// static object owns that directory and deletes it at normal exit; removeQtRuntime() does so
// earlier, for an end by signal.
QtMessageHandler g_previous = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    if (g_previous != nullptr) g_previous(type, context, text);
}

struct PrivateRuntimeDir {
    fs::path path;
    ~PrivateRuntimeDir() { remove(); }
    void remove() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
        // Makes a second removal, such as the destructor's, do nothing.
        path.clear();
    }
};

PrivateRuntimeDir& runtimeDir() {
    static PrivateRuntimeDir dir;
    return dir;
}

}  // namespace

void prepareQtRuntime() {
    static bool done = false;
    // A second installation would return filterMessages as its own predecessor, and forwarding
    // would recurse without end.
    if (done) return;
    done = true;
    g_previous = qInstallMessageHandler(filterMessages);
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set != nullptr && *set != '\0') return;
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "ver2-runtime-XXXXXX").string();
    if (ec || mkdtemp(pattern.data()) == nullptr) return;  // Qt then says so itself
    runtimeDir().path = pattern;
    // Overwrites, because the variable may be set but empty.
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
}

void removeQtRuntime() {
    runtimeDir().remove();
}

}  // namespace ver2
