// SPDX-License-Identifier: Apache-2.0
// Runs the Qt tests on the offscreen platform with one 1280 x 1024 screen at 96 DPI (15 twips
// per pixel), whatever display the machine has, with a runtime directory of its own where the
// session gives none (Qt would otherwise warn on every start, the build's test listing too).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>

int main(int argc, char** argv) {
    QTemporaryFile config;
    if (!config.open()) return 2;
    config.write(R"({"screens": [{"name": "Test", "x": 0, "y": 0, "width": 1280, "height": 1024,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QTemporaryDir runtime;  // created 0700, as Qt requires of it
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
