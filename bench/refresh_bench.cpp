// The refresh against its references: one stat of the values file when nothing changed, and
// one parse of the file when it was written.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "bench/BenchFiles.h"
#include "bench/PanelRig.h"
#include "platform/linux/LinuxServices.h"

namespace ver2::bench {

namespace {

// A set-up panel whose values file holds `messages` messages.
struct RefreshScene {
    explicit RefreshScene(int messages) {
        useInstallation(dir);
        values = dir.write(kValuesName, valuesFileText(messages));
        rig = std::make_unique<PanelRig>(RigOptions{writeInstallation(dir), dir.path()});
    }
    Scratch dir;
    std::filesystem::path values;
    std::unique_ptr<PanelRig> rig;
};

// What the loop touched, per refresh.
void reportTouches(benchmark::State& state, PanelRig& rig, const Touches& before, long writes) {
    auto perCall = [&](double v) {
        return benchmark::Counter(v, benchmark::Counter::kAvgIterations);
    };
    state.counters["writes"] = perCall(static_cast<double>(writes));
    state.counters["profile_calls"] =
        perCall(static_cast<double>(rig.touches.profileCalls - before.profileCalls));
    state.counters["picture_loads"] =
        perCall(static_cast<double>(rig.touches.pictureLoads - before.pictureLoads));
    state.counters["text_opens"] =
        perCall(static_cast<double>(rig.touches.textOpens - before.textOpens));
    state.counters["reports"] = perCall(static_cast<double>(rig.touches.reports - before.reports));
    state.counters["messages"] = rig.panel->fields().MeldungAnzahl;
    if (rig.touches.reports > before.reports) state.SetLabel(rig.touches.firstReport);
}

void RefreshUnchanged(benchmark::State& state) {
    RefreshScene scene(8);
    PanelRig& rig = *scene.rig;
    rig.refresh();  // the file is now known as read
    rig.backend.toolkit.takeWrites();
    const Touches before = rig.touches;
    for (auto _ : state) rig.refresh();
    reportTouches(state, rig, before, rig.backend.toolkit.takeWrites());
}

void StatValuesFile(benchmark::State& state) {
    RefreshScene scene(8);
    struct stat st;
    for (auto _ : state) {
        benchmark::DoNotOptimize(::stat(scene.values.c_str(), &st));
        benchmark::DoNotOptimize(st);
    }
}

void RefreshChanged(benchmark::State& state) {
    RefreshScene scene(static_cast<int>(state.range(0)));
    PanelRig& rig = *scene.rig;
    rig.backend.toolkit.takeWrites();
    const Touches before = rig.touches;
    for (auto _ : state) {
        markWritten(scene.values);
        rig.refresh();
    }
    reportTouches(state, rig, before, rig.backend.toolkit.takeWrites());
}

// One lookup that finds the file changed: the reader reads and parses it whole.
void ParseOnce(benchmark::State& state) {
    RefreshScene scene(static_cast<int>(state.range(0)));
    CodePage cp;
    ProfileReader reader(cp);
    const std::string file = scene.dir.path().string() + "\\" + kValuesName;
    for (auto _ : state) {
        markWritten(scene.values);
        benchmark::DoNotOptimize(reader.getInt(kValuesSection, "IPC_FANS", -1, file));
    }
}

}  // namespace

BENCHMARK(RefreshUnchanged)->Name("refresh/unchanged");
BENCHMARK(StatValuesFile)->Name("reference/stat");
BENCHMARK(RefreshChanged)
    ->Name("refresh/changed")
    ->Arg(8)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseOnce)->Name("reference/parse")->Arg(8)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
