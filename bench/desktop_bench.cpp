// SPDX-License-Identifier: Apache-2.0
// The operator's PC, measured from outside with real windows on a private X server (Xvfb):
// resident memory and the time from start to the first frame of `ver2 gui`, each beside a
// minimal Qt Widgets program that shows one picture; and the CPU share of `ver2 gui` over a
// fixed number of 1 s refreshes of an unchanged values file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/Processes.h"
#include "bench/Settings.h"
#include "bench/XWindow.h"

namespace ver2::bench {

namespace {

using namespace std::chrono_literals;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A host installation with the project's pictures, and the values file `ver2 gui` reads:
// eight messages, written a second ago. Nothing for the panel to report.
struct GuiScene {
    GuiScene() {
        useInstallation(dir);
        base = writeInstallation(dir);
        std::filesystem::copy(VER2_SOURCE_DIR "/assets/Kastrel", base + "Kastrel",
                              std::filesystem::copy_options::overwrite_existing);
        markWritten(dir.write(kValuesName, valuesFileText(8)), 1s);
    }
    std::vector<std::string> gui(int intervalMs) const {
        return {VER2_BIN_DIR "/ver2",      "gui", "--base", base, "--interval",
                std::to_string(intervalMs)};
    }
    std::map<std::string, std::string> env(const XServer& x) const {
        return {{"DISPLAY", x.display()},
                {"QT_QPA_PLATFORM", "xcb"},
                {values::kDirectoryVariable, dir.path()}};
    }
    Scratch dir;
    std::string base;
};

const std::vector<std::string> kPicture = {VER2_BIN_DIR "/ver2-bench-picture",
                                           VER2_SOURCE_DIR "/assets/Kastrel/KastrelVer2_1280.bmp"};

struct Start {
    double frameNs = 0;
    double residentKib = 0;
};

// Starts a program, waits for its first frame, lets it settle and reads its resident memory.
std::optional<Start> measureStart(const XServer& x, const std::vector<std::string>& argv,
                                  const std::map<std::string, std::string>& env) {
    std::unique_ptr<Child> child;
    const auto t = timeToFirstFrame(
        x.display(), [&] { child = std::make_unique<Child>(argv, env); }, 20s);
    if (!t || !child) return std::nullopt;
    std::this_thread::sleep_for(500ms);
    Start s{static_cast<double>(t->count()), static_cast<double>(child->residentKib())};
    child->stop();
    return s;
}

void DesktopStart(benchmark::State& state) {
    auto x = XServer::start();
    if (!x) {
        state.SkipWithError("Xvfb not installed");
        return;
    }
    GuiScene scene;
    std::vector<double> frame, refFrame, kib, refKib;
    for (auto _ : state) {
        for (int i = 0; i < settings().launches; ++i) {
            // Alternating, so neither program always starts with warm caches.
            for (const bool reference : {i % 2 == 0, i % 2 != 0}) {
                const auto s = reference ? measureStart(*x, kPicture, scene.env(*x))
                                         : measureStart(*x, scene.gui(1000), scene.env(*x));
                if (!s) {
                    state.SkipWithError(reference ? "no frame from the picture program"
                                                  : "no frame from ver2 gui");
                    return;
                }
                (reference ? refFrame : frame).push_back(s->frameNs);
                (reference ? refKib : kib).push_back(s->residentKib);
            }
        }
    }
    state.counters["frame_ns"] = median(frame);
    state.counters["reference_frame_ns"] = median(refFrame);
    state.counters["resident_kib"] = median(kib);
    state.counters["reference_resident_kib"] = median(refKib);
    state.counters["launches"] = settings().launches;
}

void DesktopCpu(benchmark::State& state) {
    auto x = XServer::start();
    if (!x) {
        state.SkipWithError("Xvfb not installed");
        return;
    }
    GuiScene scene;
    for (auto _ : state) {
        std::unique_ptr<Child> gui;
        const auto t = timeToFirstFrame(
            x->display(), [&] { gui = std::make_unique<Child>(scene.gui(1000), scene.env(*x)); },
            20s);
        if (!t) {
            state.SkipWithError("no frame from ver2 gui");
            return;
        }
        std::this_thread::sleep_for(1500ms);  // past the start and the first refreshes
        const int64_t cpu0 = gui->cpuNs();
        const auto t0 = SteadyClock::now();
        std::this_thread::sleep_for(std::chrono::seconds(settings().refreshes));
        const int64_t cpu1 = gui->cpuNs();
        const auto elapsed = std::chrono::duration<double, std::nano>(SteadyClock::now() - t0);
        state.counters["cpu_percent"] = 100.0 * static_cast<double>(cpu1 - cpu0) / elapsed.count();
        state.counters["refreshes"] = settings().refreshes;
        state.counters["resident_kib"] = static_cast<double>(gui->residentKib());
    }
}

}  // namespace

BENCHMARK(DesktopStart)->Name("desktop/start")->Iterations(1)->Repetitions(1)->UseRealTime();
BENCHMARK(DesktopCpu)->Name("desktop/cpu")->Iterations(1)->Repetitions(1)->UseRealTime();

}  // namespace ver2::bench
