// SPDX-License-Identifier: Apache-2.0
// The cost of a refresh after the values file was written, at 8, 100 and 1000 messages, on the
// system's own services: the same program for Linux (ver2-refresh-cost) and for Windows
// (ver2_win_refresh_cost.exe, run under Wine or on Windows), so the two rows compare like with
// like. A headless panel is set up on BASE as a host sets it up; before each timed refresh the
// values file is written again (same content, a new modification time minutes in the past, fresh
// but never taken for unchanged). Prints one line per size: the median and the fastest
// of the rounds. It checks its inputs: every timed refresh must have read all messages and
// reported nothing, else it fails.
//
//   ver2-refresh-cost BASE [ROUNDS]      BASE: a host installation (Kastrel\, Parameter\)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ValuesText.h"
#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"
#include "platform/ValuesFile.h"
#include "support/Layout.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void setTemp(const fs::path& dir) {
#ifdef _WIN32
    SetEnvironmentVariableW(L"Temp", dir.wstring().c_str());
#else
    setenv(ver2::values::kDirectoryVariable, dir.c_str(), 1);
#endif
}

struct Row {
    int messages;
    double medianUs, fastestUs;
};

// Returns false (after saying why) when a refresh did not read what it was given.
bool measure(const std::string& base, const fs::path& dir, int messages, int rounds, Row& row) {
    const fs::path values = dir / ver2::values::kFileName;
    const std::string text = ver2::bench::valuesFileText(messages);
    std::ofstream(values, std::ios::binary) << text;
    setTemp(dir);

    ver2::layout() = {};
    ver2::HeadlessBackend backend;
    auto panel = std::make_unique<ver2::Ver2>(backend.platform());
    panel->setVerzeichnis(base);
    panel->setBildInit(true);
    panel->setBildShow(true);
    backend.messageBox.reports.clear();

    const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    std::vector<double> us;
    for (int i = 0; i < rounds; ++i) {
        std::ofstream(values, std::ios::binary | std::ios::trunc) << text;
        fs::last_write_time(values, past + std::chrono::seconds(i));
        const auto start = Clock::now();
        panel->setTemp(1);
        panel->setDatenLesen(true);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (panel->fields().MeldungAnzahl != messages || !backend.messageBox.reports.empty()) {
            std::fprintf(stderr, "refresh-cost: the refresh at %d messages read %d, reported %s\n",
                         messages, panel->fields().MeldungAnzahl,
                         backend.messageBox.reports.empty()
                             ? "nothing"
                             : backend.messageBox.reports.front().c_str());
            return false;
        }
    }
    std::sort(us.begin(), us.end());
    row = {messages, us[us.size() / 2], us.front()};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: ver2-refresh-cost BASE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc == 3 ? std::clamp(std::atoi(argv[2]), 1, 240) : 51;
    const fs::path dir =
        fs::temp_directory_path() /
        ("ver2-refresh-cost-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    bool ok = true;
    for (const int messages : {8, 100, 1000}) {
        Row row{};
        if (!measure(argv[1], dir, messages, rounds, row)) {
            ok = false;
            break;
        }
        std::printf(
            "refresh, file changed, %4d messages: median %9.1f us, fastest %9.1f us (%d rounds)\n",
            row.messages, row.medianUs, row.fastestUs, rounds);
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? 0 : 1;
}
