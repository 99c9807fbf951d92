// SPDX-License-Identifier: Apache-2.0
// Peak memory of `ver2 show` on a values file of 1000 messages, against the same run on an
// empty values file: the maximum resident set of each run as GNU time reports it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"

extern char** environ;

namespace ver2::bench {

namespace {

struct ChildRun {
    int status = -1;
    long maxRssKib = 0;
};

constexpr const char* kTime = "/usr/bin/time";

// Runs `ver2 show --base BASE` with "Temp" set to `valuesDir`, its output discarded, under
// GNU time, which reports the peak of the program alone. (The rusage of a child spawned from
// here would also count this process's pages, which the child shares until it runs ver2.)
ChildRun runShow(const std::string& program, const std::string& base,
                 const std::filesystem::path& valuesDir, const std::filesystem::path& report) {
    setenv(values::kDirectoryVariable, valuesDir.c_str(), 1);
    std::vector<std::string> args = {kTime,   "-f",   "%M",     "-o", report.string(),
                                     program, "show", "--base", base};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, kTime, &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &run.status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream(report) >> run.maxRssKib;
    return run;
}

void ShowPeakMemory(benchmark::State& state) {
    const std::string program = std::string(VER2_BIN_DIR) + "/ver2";
    if (access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("ver2 is not built");
        return;
    }
    if (access(kTime, X_OK) != 0) {
        state.SkipWithError("needs GNU time (/usr/bin/time)");
        return;
    }
    Scratch dir;
    useInstallation(dir);
    const std::string base = writeInstallation(dir);
    dir.write("empty/" + std::string(kValuesName), valuesFileText(0));
    dir.write("full/" + std::string(kValuesName), valuesFileText(1000));
    ChildRun empty, full;
    for (auto _ : state) {
        empty = runShow(program, base, dir.path() / "empty", dir.path() / "empty.time");
        full = runShow(program, base, dir.path() / "full", dir.path() / "full.time");
    }
    for (const ChildRun* r : {&empty, &full}) {
        if (!WIFEXITED(r->status) || WEXITSTATUS(r->status) != 0) {
            state.SkipWithError("ver2 show did not run to the end (no show command?)");
            return;
        }
    }
    state.counters["empty_kib"] = static_cast<double>(empty.maxRssKib);
    state.counters["messages_kib"] = static_cast<double>(full.maxRssKib);
}

}  // namespace

BENCHMARK(ShowPeakMemory)->Name("memory/ver2-show")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace ver2::bench
