// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/WindowsCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "monitor/Service.h"
#include "monitor/Simulation.h"
#include "monitor/windows/Control.h"
#include "monitor/windows/EventLog.h"
#include "monitor/windows/WindowsService.h"
#include "platform/windows/Wide.h"

// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

namespace ver2::monitor {
namespace {

// Parses the options of ver2-monitor.exe, settles the configuration and the output directory, and
// runs the monitor on the console or as a service. windowsMonitorCommand checks the options before
// anything starts; its body lambda then holds the whole run and is either called directly or
// handed to runService. Two events steer a run from outside: the stop event ends it, the reload
// event makes it read the configuration again, and the wait between passes watches both. Messages
// go to the event log in a service, else to stderr.
std::wstring environment(const wchar_t* name, const wchar_t* fallback) {
    wchar_t buf[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf) : fallback;
}

// %ProgramData%\Ver2 (the system's folder, whatever the process's environment says): the
// configuration, and the values file's directory of the service.
std::filesystem::path dataDir() {
    // path stays null if the call fails; CoTaskMemFree accepts null, so one call serves both
    // cases.
    wchar_t* path = nullptr;
    std::filesystem::path dir = L"C:\\ProgramData";
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path))) dir = path;
    CoTaskMemFree(path);
    return dir / L"Ver2";
}

// The windows_exporter's text-file directory, where it is installed.
std::filesystem::path exporterDir() {
    // The native Program Files, also from a 32-bit monitor on 64-bit Windows.
    std::wstring base = environment(L"ProgramW6432", L"");
    // ProgramW6432 is not set on 32-bit Windows, where ProgramFiles is the native folder.
    if (base.empty()) base = environment(L"ProgramFiles", L"C:\\Program Files");
    return std::filesystem::path(base) / L"windows_exporter" / L"textfile_inputs";
}

int usage(const std::string& what) {
    std::cerr << "ver2-monitor: " << what << " (see --help)\n";
    return 2;
}

// Windows calls this on a thread of its own, so it only sets the event and leaves the work to the
// main thread. TRUE tells Windows that Ctrl+C is handled; otherwise the default handler would end
// the process in the middle of a pass.
BOOL WINAPI consoleControl(DWORD) {
    SetEvent(stopEvent());  // Ctrl+C, Ctrl+Break, the console closed: end after this pass
    return TRUE;
}

}  // namespace

// Returns 0 after --help, 2 for a mistake in the options, else the result of the run. args must
// hold at least the program name, which is cut off before parsing.
int windowsMonitorCommand(const std::vector<std::string>& args) {
    CLI::App app{
        "Writes the PC's disk, temperature and UPS state into MBDiagValues.ini for the Ver2 "
        "diagnostics panel; as the Windows service ver2-monitor with --service."};
    Options options;
    std::string out, configPath, codepage, textfile;
    int interval = 0;
    bool once = false, service = false;
    std::vector<std::string> scenarios = scenarioNames();
    scenarios.push_back("cycle");
    const std::string defaultConfig = narrow((dataDir() / L"ver2-monitor.ini").wstring());
    const std::string serviceOut = narrow((dataDir() / L"Monitor").wstring());
    app.add_option(
        "--out", out,
        "Directory of MBDiagValues.ini (default: " + serviceOut + " as a service, else %Temp%)");
    app.add_flag("--once", once, "One pass, then exit");
    app.add_option("--interval", interval,
                   "Seconds between passes (default 1; at most refresh and 1200)")
        ->check(CLI::Range(1, 1200));
    app.add_option("--simulate", options.simulate, "Simulated machine instead of the sensors")
        ->check(CLI::IsMember(scenarios));
    app.add_option("--dwell", options.dwell,
                   "Seconds per scenario with --simulate cycle (default 30)")
        ->check(CLI::Range(1, 3600));
    app.add_flag("--print", options.print, "Show the file content on stdout instead of writing it");
    app.add_option("--config", configPath,
                   "Config file (default " + defaultConfig + " when it exists)");
    app.add_option("--codepage", codepage, "Code page of the messages (default WINDOWS-1252)");
    app.add_option("--textfile", textfile,
                   "Write ver2.prom for windows_exporter's text-file collector into DIR (default: "
                   "its textfile_inputs directory, where windows_exporter is installed)");
    app.add_flag("--service", service, "Run as the Windows service (started by the manager)");
    // The program name is left out: "ver2-monitor --interval 5 --once" becomes "--once", "5",
    // "--interval".
    std::vector<std::string> rest(args.rbegin(), args.rend() - 1);  // CLI11 takes them reversed
    try {
        app.parse(rest);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }
    const bool explicitConfig = !configPath.empty();
    if (explicitConfig &&
        !std::filesystem::is_regular_file(std::filesystem::path(widen(configPath))))
        return usage("cannot read the config file " + configPath);
    if (!codepage.empty() && !ver2::CodePage::isKnown(codepage))
        return usage("--codepage: unknown code page '" + echoed(codepage) + "'");
    if (!textfile.empty()) options.textfileDir = std::filesystem::path(widen(textfile));

    std::unique_ptr<EventLog> log;
    if (service) {
        log = std::make_unique<EventLog>();
        options.onContent = [&log](const ValuesContent& c) { log->content(c); };
    }
    std::ostream& err = log ? log->lines() : std::cerr;

    // Serves the start and each reload, so options given on the command line win over the file
    // again every time. An interval of 0 means the option was not given, as its range begins at 1.
    const auto readConfig = [&]() {
        Config c;
        const std::string path =
            explicitConfig ? configPath
                           : (std::filesystem::exists(std::filesystem::path(widen(defaultConfig)))
                                  ? defaultConfig
                                  : "");
        if (!path.empty()) c = loadConfig(path);
        if (interval) c.interval = interval;
        if (interval && c.interval > c.refresh)
            c.errors.push_back("--interval " + std::to_string(interval) +
                               " is longer than refresh (" + std::to_string(c.refresh) +
                               " s): the file would look stale between passes");
        for (const std::string& e : c.errors) err << "ver2-monitor: " << e << std::endl;
        if (!codepage.empty()) c.codepage = codepage;
        // A directory named in the configuration wins; the exporter's own is taken only where it
        // exists.
        if (c.textfileDir.empty() && std::filesystem::is_directory(exporterDir()))
            c.textfileDir = narrow(exporterDir().wstring());
        return std::make_pair(c, path);
    };
    Config config = readConfig().first;
    // Other configuration errors are printed and the start goes on; only an --interval longer than
    // refresh, say 10 s against 5 s, ends it. A reload is stricter and refuses a configuration
    // with any error.
    if (interval && config.interval > config.refresh) return 2;

    if (!out.empty())
        options.outDir = std::filesystem::path(widen(out));
    else if (service)
        options.outDir = dataDir() / L"Monitor";
    else if (auto temp = tempDirectory())
        options.outDir = *temp;
    else if (!options.print)
        return usage("no output directory: give --out DIR or set Temp");

    // Captures this function's locals by reference, so it must have finished before the function
    // returns.
    const auto body = [&]() -> int {
        // WMI (the thermal zones) is asked from this thread, in the multithreaded apartment.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Sets the security defaults for the whole process, so it has to come before the first WMI
        // call; WMI needs at least the impersonate level.
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
        if (service) {
            // CreateDirectoryW makes only the last folder of a path, so Monitor could not be made
            // without this one. A failure here shows when the output directory is opened.
            CreateDirectoryW(dataDir().wstring().c_str(), nullptr);  // the parent of Monitor
            if (const std::string e = dropPrivileges(); !e.empty())
                err << "ver2-monitor: " << e << std::endl;
        }
        try {
            Service monitor(options, config, std::cout, err);
            const auto reload = [&]() {
                auto [next, path] = readConfig();
                const std::string from = path.empty() ? "the built-in defaults" : path;
                if (!next.errors.empty()) {
                    err << "ver2-monitor: reload: " << from
                        << " has errors; the configuration in use is kept" << std::endl;
                    return;
                }
                try {
                    monitor.reload(std::move(next));
                    err << "ver2-monitor: configuration reloaded from " << from << std::endl;
                } catch (const std::exception& e) {
                    err << "ver2-monitor: reload: " << e.what()
                        << "; the configuration in use is kept" << std::endl;
                }
            };
            // Returns true to stop and false for another pass, whether the time ran out or a
            // reload came. The stop event stands first because the lowest signalled index is
            // reported, so a stop wins over a reload.
            const auto wait = [&](std::chrono::seconds s) {
                const HANDLE events[] = {stopEvent(), reloadEvent()};
                const DWORD r =
                    WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(s.count() * 1000));
                if (r == WAIT_OBJECT_0 + 1) {
                    // Reset before reading the file: a request that arrives during the reload sets
                    // the event again and is not lost.
                    ResetEvent(reloadEvent());
                    reload();
                    return false;  // a pass at once, with the new settings
                }
                return r == WAIT_OBJECT_0;
            };
            if (!options.print && !once)
                err << "ver2-monitor: writing " << narrow(monitor.file().wstring()) << " every "
                    << config.interval << " s"
                    << (options.simulate.empty() ? "" : " (simulated: " + options.simulate + ")")
                    << std::endl;
            const int rc = monitor.run(once, wait);
            // The sources are listed after the pass, once they have looked for their devices, and
            // on stderr, so stdout carries only the file's content.
            if (once && options.print && options.simulate.empty())
                for (const std::string& line : monitor.sources())
                    std::cerr << "ver2-monitor: " << line << "\n";
            if (service) err << "ver2-monitor: stopped" << std::endl;
            return rc;
        } catch (const std::exception& e) {
            err << "ver2-monitor: " << e.what() << std::endl;
            return 2;
        }
    };
    if (service) {
        if (!runService(body))
            return usage("--service: not started by the service control manager");
        // What body returned went to runService and does not become this exit code.
        return 0;
    }
    SetConsoleCtrlHandler(consoleControl, TRUE);
    return body();
}

}  // namespace ver2::monitor
