// SPDX-License-Identifier: Apache-2.0
// One lookup in a values file of 1000 messages: the panel's reader against QSettings on the
// same file. Both see the file as it is at the moment of the call: a QSettings made for the
// lookup checks the file and keeps its parse while the file stays as it is, as our reader does.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "bench/PairClock.h"
#include "composition/headless/HeadlessBackend.h"
#include "support/IniReaders.h"

#ifdef VER2_BENCH_QT
#include <QSettings>
#include <QString>
#endif

namespace ver2::bench {

namespace {

constexpr int kMessages = 1000;
constexpr int kLookedUp = 500;

#ifdef VER2_BENCH_QT
void LookupAgainstQSettings(benchmark::State& state) {
    Scratch dir;
    const std::filesystem::path values = dir.write(kValuesName, valuesFileText(kMessages));
    const std::string key = values::messageKey(kLookedUp);
    const std::string expected = messageValue(kLookedUp);

    HeadlessBackend backend;
    const Platform platform = backend.platform();
    const std::string file = values::filePath(dir.path().string());
    auto ours = [&] {
        return LoadIniString(platform.profile, platform.messageBox, kValuesSection, key, file,
                             false);
    };

    const QString qtFile = QString::fromLocal8Bit(values.c_str());
    const QString qtKey = QString::fromLatin1(kValuesSection) + "/" + QString::fromStdString(key);
    auto qt = [&] { return QSettings(qtFile, QSettings::IniFormat).value(qtKey).toString(); };

    if (ours() != expected || qt().toStdString() != expected) {
        state.SkipWithError("a reader did not find the entry");
        return;
    }
    PairClock clock;
    for (auto _ : state) {
        clock.both(
            64, [&] { benchmark::DoNotOptimize(ours()); }, 1,
            [&] { benchmark::DoNotOptimize(qt()); });
    }
    clock.report(state);
    state.counters["reports"] = static_cast<double>(backend.messageBox.reports.size());
}
#else
void LookupAgainstQSettings(benchmark::State& state) {
    state.SkipWithError("built without Qt 6 Core: no QSettings to compare with");
}
#endif

}  // namespace

BENCHMARK(LookupAgainstQSettings)->Name("profile/lookup/1000")->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
