// SPDX-License-Identifier: Apache-2.0
// One lookup in a values file of 1000 messages that changed before the call: the panel's
// reader against QSettings on the same file, like with like. Before each lookup (of either)
// the file gets a new modification time, so that our reader, which keeps its parse while the
// file stays as it is, parses it again as QSettings made for the lookup does; the change of
// time is the same call on both sides.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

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
    // Times a second apart from an old base: never racily clean, always a new version.
    timespec stamp{1700000000, 0};
    const auto change = [&] {
        ++stamp.tv_sec;
        const timespec times[2] = {stamp, stamp};
        utimensat(AT_FDCWD, values.c_str(), times, 0);
    };
    auto ours = [&] {
        change();
        return LoadIniString(platform.profile, platform.messageBox, kValuesSection, key, file,
                             false);
    };

    const QString qtFile = QString::fromLocal8Bit(values.c_str());
    const QString qtKey = QString::fromLatin1(kValuesSection) + "/" + QString::fromStdString(key);
    auto qt = [&] {
        change();
        return QSettings(qtFile, QSettings::IniFormat).value(qtKey).toString();
    };

    if (ours() != expected || qt().toStdString() != expected) {
        state.SkipWithError("a reader did not find the entry");
        return;
    }
    PairClock clock;
    for (auto _ : state) {
        clock.both(
            1, [&] { benchmark::DoNotOptimize(ours()); }, 1,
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

BENCHMARK(LookupAgainstQSettings)
    ->Name("profile/lookup/1000/changed")
    ->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
