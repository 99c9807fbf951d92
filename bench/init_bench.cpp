// SPDX-License-Identifier: Apache-2.0
// The initialisation in both layouts against loading its four message symbols alone. Every
// pass starts from a fresh panel and backend, as a host's one initialisation does; making and
// destroying them is not timed.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "bench/Inputs.h"
#include "bench/PairClock.h"
#include "bench/PanelRig.h"

namespace ver2::bench {

namespace {

struct Screen {
    float width, height;
    const char* layoutWidth;
};
constexpr Screen kLarge{1280, 1024, "1280"};
constexpr Screen kSmall{800, 600, "800"};

template <const Screen& S>
void BildInit(benchmark::State& state) {
    Scratch dir;
    useInstallation(dir);
    const std::string base = writeInstallation(dir);
    dir.write(kValuesName, valuesFileText(8));
    auto freshRig = [&] {
        return std::make_unique<PanelRig>(
            RigOptions{base, dir.path(), S.width, S.height, /*setUp=*/false});
    };
    std::vector<std::string> symbols;
    for (int n = 1; n <= 4; ++n)
        symbols.push_back(base + "Kastrel\\KastrelVer2_Mess" + std::to_string(n) + "_" +
                          S.layoutWidth + ".gif");

    // The reference loads the four symbols: each must be a picture, or it times failures.
    {
        const std::unique_ptr<PanelRig> check = freshRig();
        for (const std::string& p : symbols) {
            try {
                if (!check->pictures.load(p)) return void(wrongInput(state, p + " did not load"));
            } catch (const std::exception& e) {
                return void(wrongInput(state, p + ": " + e.what()));
            }
        }
    }
    long reports = 0;
    std::string firstReport;
    PairClock clock;
    for (auto _ : state) {
        std::unique_ptr<PanelRig> forInit = freshRig();
        std::unique_ptr<PanelRig> forSymbols = freshRig();
        clock.both(
            1, [&] { forInit->initialise(); }, 1,
            [&] {
                for (const std::string& p : symbols)
                    benchmark::DoNotOptimize(forSymbols->pictures.load(p));
            });
        if (forInit->touches.reports > 0 && firstReport.empty())
            firstReport = forInit->touches.firstReport;
        reports += forInit->touches.reports + forSymbols->touches.reports;
    }
    clock.report(state);
    state.counters["reports"] =
        static_cast<double>(reports) / static_cast<double>(std::max<long>(1, clock.subjectCalls()));
    if (!firstReport.empty()) state.SetLabel(firstReport);
}

}  // namespace

BENCHMARK(BildInit<kLarge>)->Name("init/large")->Unit(benchmark::kMicrosecond);
BENCHMARK(BildInit<kSmall>)->Name("init/small")->Unit(benchmark::kMicrosecond);

}  // namespace ver2::bench
