// SPDX-License-Identifier: Apache-2.0
// The operator's PC, measured from outside with real windows on a private X server (Xvfb):
// resident memory and the time from start to the first and to the final frame (the last one
// whose content still changed) of each Qt host, beside the smallest program of its own toolkit
// that shows one picture: `ver2 gui` beside a Qt Widgets window, the QML panel beside a QML
// window; and the CPU share of `ver2 gui` over a fixed number of 1 s refreshes of an unchanged
// values file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/Inputs.h"
#include "bench/PanelRig.h"
#include "bench/Processes.h"
#include "bench/Settings.h"
#include "bench/XWindow.h"
#include "panel/Design.h"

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
// eight messages, written a second ago. Nothing for the panel to report. `wrong` says what is
// wrong with the installation, empty when the pictures are the project's own.
struct GuiScene {
    GuiScene() {
        useInstallation(dir);
        base = writeInstallation(dir);
        wrong = installProjectPictures(base);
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
    std::string base, wrong;
};

// The labels the panel shows on the scene, for the references with text: one line each, "x y
// width height pixels oneLine text" in pixels, from a headless panel set up on the same files
// and screen as `ver2 gui` (15 twips a pixel). Returns how many carry text.
int writeLabels(const GuiScene& scene, const std::filesystem::path& file) {
    constexpr float kTwipsPerPixel = 15;
    PanelRig rig(RigOptions{scene.base, scene.dir.path()});
    const auto px = [](float twips) {
        return static_cast<int>(std::lround(twips / kTwipsPerPixel));
    };
    std::ofstream out(file);
    int withText = 0;
    for (HeadlessLabel* l : rig.backend.toolkit.labels) {
        if (!l->visible) continue;
        float left = l->left, top = l->top;
        // A label inside a picture box (the charge in the UPS picture) is placed in the box.
        for (const ElementDesign& d : designTable()) {
            if (d.name == nullptr || l->name != d.name || d.index != l->index ||
                d.parent == nullptr)
                continue;
            for (HeadlessPictureBox* box : rig.backend.toolkit.pictureBoxes)
                if (box->name == d.parent && box->index == d.parentIndex)
                    left += box->left, top += box->top;
        }
        out << px(left) << ' ' << px(top) << ' ' << px(l->width) << ' ' << px(l->height) << ' '
            << std::max(1L, std::lround(l->fontSize * 20 / kTwipsPerPixel)) << ' '
            << (l->name == "InfoText" ? 1 : 0) << ' ' << l->caption << '\n';
        if (!l->caption.empty()) ++withText;
    }
    return withText;
}

// The scene and the reference's picture are the real ones; otherwise the row fails.
bool realInputs(benchmark::State& state, const GuiScene& scene) {
    if (!scene.wrong.empty()) return wrongInput(state, scene.wrong);
    const PictureSize size = bmpSize(kProjectBackground);
    if (size.width != kBackgroundSize.width || size.height != kBackgroundSize.height)
        return wrongInput(state,
                          std::string(kProjectBackground) + " is not the 1280 x 765 picture");
    return true;
}

struct Start {
    double firstNs = 0, finalNs = 0;
    double residentKib = 0;
};

// A window that stays unchanged this long has its final content: less than the hosts' refresh
// period, which redraws nothing on an unchanged values file anyway.
constexpr auto kQuiet = 700ms;

// Starts a program, waits for its final frame and reads its resident memory then.
std::optional<Start> measureStart(const XServer& x, const std::vector<std::string>& argv,
                                  const std::map<std::string, std::string>& env) {
    std::unique_ptr<Child> child;
    const auto t = timeToFinalFrame(
        x.display(), [&] { child = std::make_unique<Child>(argv, env); }, 20s, kQuiet);
    if (!t || !child) return std::nullopt;
    Start s{static_cast<double>(t->first.count()), static_cast<double>(t->final.count()),
            static_cast<double>(child->residentKib())};
    child->stop();
    return s;
}

// Starts the host and the reference alternately, `launches` times each, and reports medians.
void startPair(benchmark::State& state, const std::vector<std::string>& host,
               const std::vector<std::string>& reference,
               const std::map<std::string, std::string>& env, const XServer& x) {
    std::vector<double> first, refFirst, final, refFinal, kib, refKib;
    for (auto _ : state) {
        for (int i = 0; i < settings().launches; ++i) {
            // Alternating, so neither program always starts with warm caches.
            for (const bool isReference : {i % 2 == 0, i % 2 != 0}) {
                const auto s = measureStart(x, isReference ? reference : host, env);
                if (!s) {
                    state.SkipWithError(isReference ? "no frame from the picture program"
                                                    : "no frame from the host");
                    return;
                }
                (isReference ? refFirst : first).push_back(s->firstNs);
                (isReference ? refFinal : final).push_back(s->finalNs);
                (isReference ? refKib : kib).push_back(s->residentKib);
            }
        }
    }
    state.counters["frame_ns"] = median(first);
    state.counters["reference_frame_ns"] = median(refFirst);
    state.counters["final_ns"] = median(final);
    state.counters["reference_final_ns"] = median(refFinal);
    state.counters["resident_kib"] = median(kib);
    state.counters["reference_resident_kib"] = median(refKib);
    state.counters["launches"] = settings().launches;
}

// A private X server for a row whose scene holds the real pictures; nullopt when the row ended
// (a wrong input, or no Xvfb).
std::optional<XServer> serverFor(benchmark::State& state, const GuiScene& scene) {
    if (!realInputs(state, scene)) return std::nullopt;
    auto x = XServer::start();
    if (!x) state.SkipWithError("Xvfb not installed");
    return x;
}

std::vector<std::string> guiHost(const GuiScene& scene) {
    return scene.gui(1000);
}

// Starts a host beside the reference `program` showing the project's background; with
// `labels`, the reference also draws the labels the panel shows on the scene.
void startBeside(benchmark::State& state,
                 const std::function<std::vector<std::string>(const GuiScene&)>& host,
                 const char* program, bool labels) {
    GuiScene scene;
    const auto x = serverFor(state, scene);
    if (!x) return;
    std::vector<std::string> reference{program, kProjectBackground};
    if (labels) {
        const auto file = scene.dir.path() / "labels.txt";
        // The eight messages, the two version lines and the header at least.
        if (const int n = writeLabels(scene, file); n < 10)
            return void(
                wrongInput(state, "the panel shows " + std::to_string(n) + " labels with text"));
        reference.push_back(file.string());
    }
    startPair(state, host(scene), reference, scene.env(*x), *x);
}

void DesktopStart(benchmark::State& state) {
    startBeside(state, guiHost, VER2_BIN_DIR "/ver2-bench-picture", false);
}

// The same against a bare window that draws the panel's labels over the picture: what the
// panel costs beyond drawing its text.
void DesktopStartLabels(benchmark::State& state) {
    startBeside(state, guiHost, VER2_BIN_DIR "/ver2-bench-labels", true);
}
BENCHMARK(DesktopStartLabels)
    ->Name("desktop/start_labels")
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime();

#ifdef VER2_BENCH_QUICK
// The same for the QML panel; both programs render the scene the same way (Qt Quick's default
// on this display).
std::vector<std::string> quickHost(const GuiScene& scene) {
    return {VER2_BIN_DIR "/ver2-bench-quick", scene.base};
}

void QuickStart(benchmark::State& state) {
    startBeside(state, quickHost, VER2_BIN_DIR "/ver2-bench-quick-picture", false);
}
BENCHMARK(QuickStart)->Name("desktop/quick_start")->Iterations(1)->Repetitions(1)->UseRealTime();

void QuickStartLabels(benchmark::State& state) {
    startBeside(state, quickHost, VER2_BIN_DIR "/ver2-bench-quick-labels", true);
}
BENCHMARK(QuickStartLabels)
    ->Name("desktop/quick_start_labels")
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime();
#endif

void DesktopCpu(benchmark::State& state) {
    GuiScene scene;
    const auto x = serverFor(state, scene);
    if (!x) return;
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
