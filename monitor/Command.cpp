// SPDX-License-Identifier: Apache-2.0
// The command `ver2-monitor`: its options, declared here beside what they set, and its run.
#include "monitor/Command.h"

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "monitor/Service.h"
#include "monitor/Simulation.h"

namespace ver2::monitor {
namespace {
// The installed configuration; the build names it after the installation's sysconfdir.
#ifndef VER2_DEFAULT_CONFIG
#define VER2_DEFAULT_CONFIG "/etc/ver2/ver2-monitor.ini"
#endif
constexpr const char* kDefaultConfig = VER2_DEFAULT_CONFIG;

// Returns the exit code 2 so that callers can end with `return usage(...)`; a conflicting
// --interval and an exception from the service end with the same code.
int usage(const std::string& what) {
    std::cerr << "ver2-monitor: " << what << " (see --help)\n";
    return 2;
}

// A problem of the file as a reload says it: what a start does about it (a default, the
// built-in defaults, a later value) does not happen, as the whole configuration in use is kept.
std::string atReload(std::string problem) {
    for (const char* consequence : {"; keeping the default", "; using the built-in defaults",
                                    "; this later value is used", "; ignored"})
        if (const auto at = problem.rfind(consequence);
            at != std::string::npos && at + std::strlen(consequence) == problem.size())
            problem.erase(at);
    return problem;
}

// What the command line gives.
struct Arguments {
    Options options;
    std::string out, configPath, codepage, smartDir, sensorsConfig;
    int interval = 0;
    bool once = false;
};

// The options, declared here beside what they set; an exit status when the run ends here
// (help, bad usage).
std::optional<int> parseArguments(int argc, char** argv, Arguments& a) {
    CLI::App app{
        "Writes the PC's fan, voltage, CMOS battery, disk, temperature and UPS state into "
        "MBDiagValues.ini for the Ver2 diagnostics panel."};
    std::vector<std::string> scenarios = scenarioNames();
    scenarios.push_back("cycle");
    app.add_option("--out", a.out, "Directory of MBDiagValues.ini (default: $Temp)");
    app.add_flag("--once", a.once, "One pass, then exit");
    app.add_option("--interval", a.interval,
                   "Seconds between passes (default 1; at most refresh and 1200)")
        ->check(CLI::Range(1, 1200));
    app.add_option("--simulate", a.options.simulate, "Simulated machine instead of the sensors")
        ->check(CLI::IsMember(scenarios));
    app.add_option("--dwell", a.options.dwell,
                   "Seconds per scenario with --simulate cycle (default 30)")
        ->check(CLI::Range(1, 3600));
    app.add_flag("--print", a.options.print,
                 "Show the file content on stdout instead of writing it");
    app.add_option("--config", a.configPath,
                   std::string("Config file (default ") + kDefaultConfig + " when it exists)");
    app.add_option("--codepage", a.codepage, "Code page of the messages (default WINDOWS-1252)");
    app.add_option("--textfile", a.options.textfileDir,
                   "Write ver2.prom for the node exporter's text-file collector into DIR");
    app.add_option("--sysfs", a.options.sysfs,
                   "Root of the sysfs tree for power supplies and disks (default /sys)");
    app.add_option("--sensors-config", a.sensorsConfig,
                   "libsensors configuration instead of /etc/sensors3.conf and /etc/sensors.d");
    app.add_option("--smart-dir", a.smartDir,
                   "SMART answers from the ver2-smart helper's files in DIR, not smartctl");
    app.add_flag("--allow-shared-out", a.options.sharedOut,
                 "Accept an output directory that other users own or can write to");
    app.set_version_flag("--version", "ver2-monitor " VER2_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }
    if (!a.configPath.empty() && !std::filesystem::is_regular_file(a.configPath))
        return usage("cannot read the config file " + a.configPath);
    if (!a.codepage.empty() && !ver2::CodePage::isKnown(a.codepage))
        return usage("--codepage: unknown code page '" + echoed(a.codepage) + "'");
    return std::nullopt;
}

// The file named, else the default one when it exists, else the built-in defaults; the
// command line's options win over the file, also after a reload. Its problems go to stderr.
std::pair<Config, std::string> readConfig(const Arguments& a, bool reload) {
    Config c;
    const std::string path = !a.configPath.empty()                     ? a.configPath
                             : std::filesystem::exists(kDefaultConfig) ? kDefaultConfig
                                                                       : "";
    if (!path.empty()) c = loadConfig(path);
    if (a.interval) c.interval = a.interval;
    if (a.interval && c.interval > c.refresh)
        c.errors.push_back("--interval " + std::to_string(a.interval) +
                           " is longer than refresh (" + std::to_string(c.refresh) +
                           " s): the file would look stale between passes");
    for (const std::string& e : c.errors)
        std::cerr << "ver2-monitor: " << (reload ? atReload(e) : e) << "\n";
    if (!a.codepage.empty()) c.codepage = a.codepage;
    if (!a.smartDir.empty()) c.smartDir = a.smartDir;
    if (!a.sensorsConfig.empty()) c.sensorsConfig = a.sensorsConfig;
    return {c, path};
}

void reload(Service& service, const Arguments& a) {
    auto [next, path] = readConfig(a, true);
    const std::string from = path.empty() ? "the built-in defaults" : path;
    if (!next.errors.empty()) {
        std::cerr << "ver2-monitor: reload: " << from
                  << " has errors; the configuration in use is kept" << std::endl;
        return;
    }
    try {
        service.reload(std::move(next));
        std::cerr << "ver2-monitor: configuration reloaded from " << from << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "ver2-monitor: reload: " << e.what() << "; the configuration in use is kept"
                  << std::endl;
    }
}

// The wait between passes, `s` long: true when a signal ends the service; SIGHUP reloads
// and ends the wait, for a pass at once with the new settings.
bool waitForSignals(const sigset_t& signals, std::chrono::seconds s,
                    const std::function<void()>& onReload) {
    const auto end = std::chrono::steady_clock::now() + s;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;  // the interval is over
        const timespec t{static_cast<time_t>(left.count() / 1000000000),
                         static_cast<long>(left.count() % 1000000000)};
        const int sig = sigtimedwait(&signals, nullptr, &t);
        if (sig == SIGHUP) {
            onReload();
            return false;
        }
        if (sig > 0) return true;
        if (errno == EAGAIN) return false;
    }
}

}  // namespace

int monitorCommand(int argc, char** argv) {
    Arguments a;
    if (const auto status = parseArguments(argc, argv, a)) return *status;
    Config config = readConfig(a, false).first;
    if (a.interval && config.interval > config.refresh)
        return 2;  // said above; a start with it would look stale
    Options& options = a.options;
    if (!a.out.empty())
        options.outDir = a.out;
    else if (auto temp = tempDirectory())
        options.outDir = *temp;
    else if (!options.print)
        return usage("no output directory: give --out DIR or set Temp");

    // SIGTERM and SIGINT end the wait between passes; a pass (and its write) always finishes,
    // with its tools ended at once. SIGHUP reads the config file again.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    try {
        Service service(options, config, std::cout, std::cerr);
        if (!options.print && !a.once)
            std::cerr << "ver2-monitor: writing " << service.file().string() << " every "
                      << config.interval << " s"
                      << (options.simulate.empty() ? "" : " (simulated: " + options.simulate + ")")
                      << std::endl;
        const int rc = service.run(a.once, [&](std::chrono::seconds s) {
            return waitForSignals(signals, s, [&] { reload(service, a); });
        });
        if (a.once && options.print && options.simulate.empty() && !service.sourcesListed())
            for (const std::string& line : service.sources())
                std::cerr << "ver2-monitor: " << line << "\n";
        return rc;
    } catch (const std::exception& e) {
        std::cerr << "ver2-monitor: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace ver2::monitor
