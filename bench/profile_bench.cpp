// One lookup in a values file of 1000 messages: the panel's reader against QSettings on the
// same file. Both see the file as it is at the moment of the call (QSettings checks the file's
// time when it is made and keeps a parse per file, as our reader does).
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/IniReaders.h"

#ifdef VER2_BENCH_QT
#include <QSettings>
#include <QString>
#endif

namespace ver2::bench {

namespace {

constexpr int kMessages = 1000;
constexpr int kLookedUp = 500;

struct LookupScene {
    LookupScene() { values = dir.write(kValuesName, valuesFileText(kMessages)); }
    Scratch dir;
    std::filesystem::path values;
    const std::string key = "MESSAGE_" + std::to_string(kLookedUp);
    const std::string expected = messageValue(kLookedUp);
};

void LoadIniStringLookup(benchmark::State& state) {
    LookupScene scene;
    HeadlessBackend backend;
    const Platform platform = backend.platform();
    const std::string file = scene.dir.path().string() + "\\" + kValuesName;
    if (LoadIniString(platform, kValuesSection, scene.key, file, false) != scene.expected) {
        state.SkipWithError("LoadIniString did not find the entry");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadIniString(platform, kValuesSection, scene.key, file, false));
    state.counters["reports"] = static_cast<double>(backend.messageBox.reports.size());
}

#ifdef VER2_BENCH_QT
void QSettingsLookup(benchmark::State& state) {
    LookupScene scene;
    const QString file = QString::fromLocal8Bit(scene.values.c_str());
    const QString key =
        QString::fromLatin1(kValuesSection) + "/" + QString::fromStdString(scene.key);
    auto lookup = [&] { return QSettings(file, QSettings::IniFormat).value(key).toString(); };
    if (lookup().toStdString() != scene.expected) {
        state.SkipWithError("QSettings did not find the entry");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(lookup());
}
#else
void QSettingsLookup(benchmark::State& state) {
    state.SkipWithError("built without Qt 6 Core");
}
#endif

}  // namespace

BENCHMARK(LoadIniStringLookup)->Name("profile/LoadIniString/1000");
BENCHMARK(QSettingsLookup)->Name("reference/QSettings/1000");

}  // namespace ver2::bench
