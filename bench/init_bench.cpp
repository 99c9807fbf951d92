// The initialisation in both layouts against loading its four message symbols alone. Every
// pass starts from a fresh panel and backend (made and destroyed with the clock stopped), as a
// host's one initialisation does; the reference does the same around its four loads.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "bench/PanelRig.h"

namespace ver2::bench {

namespace {

struct Screen {
    float width, height;
    const char* layoutWidth;
};
constexpr Screen kLarge{1280, 1024, "1280"};
constexpr Screen kSmall{800, 600, "800"};

struct InitScene {
    InitScene() {
        useInstallation(dir);
        base = writeInstallation(dir);
        dir.write(kValuesName, valuesFileText(8));
    }
    std::unique_ptr<PanelRig> freshRig(const Screen& s) const {
        return std::make_unique<PanelRig>(
            RigOptions{base, dir.path(), s.width, s.height, /*setUp=*/false});
    }
    Scratch dir;
    std::string base;
};

template <const Screen& S>
void BildInit(benchmark::State& state) {
    InitScene scene;
    long reports = 0;
    std::string firstReport;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PanelRig> rig = scene.freshRig(S);
        state.ResumeTiming();
        rig->initialise();
        state.PauseTiming();
        if (rig->touches.reports > 0 && reports == 0) firstReport = rig->touches.firstReport;
        reports += rig->touches.reports;
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["reports"] =
        benchmark::Counter(static_cast<double>(reports), benchmark::Counter::kAvgIterations);
    if (!firstReport.empty()) state.SetLabel(firstReport);
}

template <const Screen& S>
void LoadSymbols(benchmark::State& state) {
    InitScene scene;
    std::vector<std::string> paths;
    for (int n = 1; n <= 4; ++n)
        paths.push_back(scene.base + "Kastrel\\KastrelVer2_Mess" + std::to_string(n) + "_" +
                        S.layoutWidth + ".gif");
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PanelRig> rig = scene.freshRig(S);
        state.ResumeTiming();
        for (const std::string& p : paths) benchmark::DoNotOptimize(rig->pictures.load(p));
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BildInit<kLarge>)->Name("init/large")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadSymbols<kLarge>)->Name("reference/symbols/large")->Unit(benchmark::kMicrosecond);
BENCHMARK(BildInit<kSmall>)->Name("init/small")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadSymbols<kSmall>)->Name("reference/symbols/small")->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
