// `ver2 demo` without a display: the service writes each scenario and the panel shows it in a
// screenshot of its own.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/TestFiles.h"

namespace ver2::test {
namespace {

TEST(DemoCommandTest, WritesOneScreenshotPerScenarioShowingWhatTheServiceWrote) {
    TempDir dir;
    const std::string out = dir.str() + "/out.txt";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                shellQuoted(VER2_BIN_DIR "/ver2") + " demo --simulate --shots " +
                                shellQuoted(dir.str() + "/shots") + " >" + shellQuoted(out) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;

    const auto shot = [&](const char* name) {
        const std::string path = dir.str() + "/shots/ver2-" + name + ".png";
        EXPECT_NE(said.find(path), std::string::npos) << "names " << path;
        return QImage(QString::fromStdString(path));
    };
    // The fans' field (DiagPic(2) at 175, 298 in the large layout): grey when healthy, red
    // when the fan failed, and grey again once the file went stale.
    const QPoint fanField(177, 300);
    EXPECT_EQ(shot("healthy").pixelColor(fanField), QColor(192, 192, 192));
    EXPECT_EQ(shot("fan-failure").pixelColor(fanField), QColor(255, 0, 0));
    EXPECT_EQ(shot("stale").pixelColor(fanField), QColor(192, 192, 192));
    for (const char* name : {"overheating", "ups-on-battery", "disk-failing", "many-messages"})
        EXPECT_EQ(shot(name).size(), QSize(1280, 765)) << name;
}

}  // namespace
}  // namespace ver2::test
