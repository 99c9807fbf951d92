// SPDX-License-Identifier: Apache-2.0
// The refresh against its references: one stat of the values file when nothing changed, and
// one parse of the file when it was written.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>

#include "bench/BenchFiles.h"
#include "bench/Inputs.h"
#include "bench/PairClock.h"
#include "bench/PanelRig.h"
#include "bench/SyscallCount.h"
#include "platform/linux/LinuxServices.h"

namespace ver2::bench {

namespace {

// A set-up panel whose values file holds `messages` messages.
struct RefreshScene {
    explicit RefreshScene(int messages) {
        useInstallation(dir);
        values = dir.write(kValuesName, valuesFileText(messages));
        markWritten(values, std::chrono::seconds(1));  // past the file-time clock's step
        rig = std::make_unique<PanelRig>(RigOptions{writeInstallation(dir), dir.path()});
    }
    // The values file as the panel names it.
    std::string panelPath() const { return values::filePath(dir.path().string()); }
    Scratch dir;
    std::filesystem::path values;
    std::unique_ptr<PanelRig> rig;
};

// The panel read the values file the scene wrote: as many messages as it holds, nothing
// reported. Otherwise the refreshes would time a panel with nothing to show.
bool readsTheScene(benchmark::State& state, RefreshScene& scene, int messages) {
    const int shown = scene.rig->panel->fields().MeldungAnzahl;
    if (scene.rig->touches.reports > 0)
        return wrongInput(state, "the panel reported: " + scene.rig->touches.firstReport);
    if (shown != messages)
        return wrongInput(state, "the panel read " + std::to_string(shown) + " messages, not " +
                                     std::to_string(messages));
    return true;
}

// What the refreshes touched besides the clock, per refresh.
void reportTouches(benchmark::State& state, PanelRig& rig, const Touches& before, long writes,
                   long refreshes) {
    const double n = static_cast<double>(refreshes > 0 ? refreshes : 1);
    state.counters["writes"] = static_cast<double>(writes) / n;
    state.counters["profile_calls"] =
        static_cast<double>(rig.touches.profileCalls - before.profileCalls) / n;
    state.counters["picture_loads"] =
        static_cast<double>(rig.touches.pictureLoads - before.pictureLoads) / n;
    state.counters["text_opens"] =
        static_cast<double>(rig.touches.textOpens - before.textOpens) / n;
    state.counters["reports"] = static_cast<double>(rig.touches.reports - before.reports) / n;
    state.counters["messages"] = rig.panel->fields().MeldungAnzahl;
    if (rig.touches.reports > before.reports) state.SetLabel(rig.touches.firstReport);
}

// Nothing changed since the last refresh: the subject is the refresh, the reference one stat
// of the values file.
void RefreshUnchanged(benchmark::State& state) {
    constexpr int kBatch = 32;
    RefreshScene scene(8);
    if (!readsTheScene(state, scene, 8)) return;
    PanelRig& rig = *scene.rig;
    rig.refresh();  // the file is now known as read
    rig.backend.toolkit.takeWrites();
    const Touches before = rig.touches;
    PairClock clock;
    struct stat st;
    for (auto _ : state) {
        clock.both(
            kBatch, [&] { rig.refresh(); }, kBatch,
            [&] { benchmark::DoNotOptimize(::stat(scene.values.c_str(), &st)); });
    }
    clock.report(state);
    reportTouches(state, rig, before, rig.backend.toolkit.takeWrites(), clock.subjectCalls());
#ifdef VER2_BENCH_SYSCALLS
    // One more refresh, its calls into the C library counted.
    const CountSyscalls counter;
    rig.refresh();
    state.counters["syscalls"] = static_cast<double>(counter.counts().calls);
    state.counters["files_opened"] = static_cast<double>(counter.counts().opens);
#endif
}

// The file was written (same content, new time): the subject is the refresh that reads it, the
// reference one lookup that finds the file changed and parses it whole. Both mark the file
// written first: a second ago (the common case, the refresh comes well after the write), or
// with the second argument 1 just now, within the file-time clock's step, where the stamp is
// racily clean and both sides also compare content.
void RefreshChanged(benchmark::State& state) {
    const bool racy = state.range(1) != 0;
    const auto written = [&](const std::filesystem::path& file) {
        racy ? markWritten(file) : markWritten(file, std::chrono::seconds(1));
    };
    RefreshScene scene(static_cast<int>(state.range(0)));
    if (!readsTheScene(state, scene, static_cast<int>(state.range(0)))) return;
    PanelRig& rig = *scene.rig;
    rig.backend.toolkit.takeWrites();
    const Touches before = rig.touches;
    CodePage cp;
    ProfileReader reader(cp);
    const std::string file = scene.panelPath();
    const int batch = state.range(0) > 100 ? 1 : 8;
    PairClock clock;
    for (auto _ : state) {
        clock.both(
            batch,
            [&] {
                written(scene.values);
                rig.refresh();
            },
            batch,
            [&] {
                written(scene.values);
                benchmark::DoNotOptimize(reader.getInt(kValuesSection, values::kFans, -1, file));
            });
    }
    clock.report(state);
    reportTouches(state, rig, before, rig.backend.toolkit.takeWrites(), clock.subjectCalls());
}

}  // namespace

BENCHMARK(RefreshUnchanged)->Name("refresh/unchanged");
BENCHMARK(RefreshChanged)
    ->Name("refresh/changed")
    ->ArgNames({"", "racy"})
    ->Args({8, 0})
    ->Args({1000, 0})
    ->Args({8, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
