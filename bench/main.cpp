// SPDX-License-Identifier: Apache-2.0
// ver2-bench: the panel's costs next to their references from the same run, then the ratios.
// Exits with 1 when a benchmark found its input wrong.
#include <benchmark/benchmark.h>

#include <iostream>

#include "bench/Settings.h"
#include "bench/Summary.h"

int main(int argc, char** argv) {
    if (!ver2::bench::takeSettings(argc, argv)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ver2::bench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    ver2::bench::printSummary(recorder.figures(), std::cout);
    benchmark::Shutdown();
    // A missed goal is a figure; a wrong input means a row measured something else: a failure.
    return ver2::bench::anyWrongInput(recorder.figures(), std::cerr) ? 1 : 0;
}
