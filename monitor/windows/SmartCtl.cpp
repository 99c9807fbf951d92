// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/SmartCtl.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "monitor/SmartJson.h"
#include "monitor/windows/Control.h"
#include "platform/windows/Wide.h"

namespace ver2::monitor {

// Runs command-line tools side by side under one deadline and turns smartctl's JSON into hard disk
// readings. collect looks for smartctl at each pass, but only when a SMART interval has passed
// does it call runTools twice: first for the scan, then with one line for each drive found.
// Verdicts land in a cache keyed by the drive's short name, and each pass builds its readings and
// notices from that cache. found and present describe the state collect leaves behind, and
// messages wait in a queue until takeErrors fetches them.
std::vector<ToolOutput> runTools(const std::vector<std::wstring>& commandLines,
                                 std::chrono::milliseconds deadline) {
    // A run whose pipe or process could not be made keeps a null process: the polling loop passes
    // over it, and its result stays empty with timedOut false.
    struct Run {
        HANDLE job = nullptr, process = nullptr, pipe = nullptr;
        bool done = false;
    };
    std::vector<ToolOutput> results(commandLines.size());
    std::vector<Run> runs(commandLines.size());
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    for (std::size_t i = 0; i < commandLines.size(); ++i) {
        HANDLE write = nullptr;
        if (!CreatePipe(&runs[i].pipe, &write, &inherit, 0)) continue;
        // CreatePipe made both ends inheritable; the read end is taken back so that no child holds
        // a copy, which would keep the pipe alive after this side closes it.
        SetHandleInformation(runs[i].pipe, HANDLE_FLAG_INHERIT, 0);
        runs[i].job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
        limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (runs[i].job)
            SetInformationJobObject(runs[i].job, JobObjectExtendedLimitInformation, &limit,
                                    sizeof limit);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = nul, si.hStdOutput = write, si.hStdError = nul;
        PROCESS_INFORMATION pi{};
        std::wstring line = commandLines[i];
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
            // The tool is still suspended here: it joins the job before it runs, so a process it
            // starts belongs to the job too.
            if (runs[i].job) AssignProcessToJobObject(runs[i].job, pi.hProcess);
            ResumeThread(pi.hThread);
            CloseHandle(pi.hThread);
            runs[i].process = pi.hProcess;
        }
        CloseHandle(write);  // the child holds its own; end of output when it exits
    }
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(deadline.count());
    // Takes what a tool has written so far (its pipe holds 4 KiB and more; read every 10 ms).
    const auto drain = [&](std::size_t i) {
        DWORD avail = 0;
        // Peeking first keeps ReadFile from blocking on an empty pipe. The 1 MiB limit is checked
        // before each read, so the output can pass it by at most 4095 bytes; a tool that writes on
        // after that fills its pipe and stands still until the deadline.
        while (PeekNamedPipe(runs[i].pipe, nullptr, 0, nullptr, &avail, nullptr) && avail > 0 &&
               results[i].output.size() < (1u << 20)) {
            char buf[4096];
            DWORD n = 0;
            if (!ReadFile(runs[i].pipe, buf, std::min<DWORD>(avail, sizeof buf), &n, nullptr) ||
                n == 0)
                break;
            results[i].output.append(buf, n);
        }
    };
    for (;;) {
        bool running = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Run& r = runs[i];
            if (r.done || !r.process) continue;
            drain(i);
            if (WaitForSingleObject(r.process, 0) == WAIT_OBJECT_0) {
                drain(i);  // what it wrote before it exited
                r.done = true;
            } else {
                running = true;
            }
        }
        if (!running) break;
        if (GetTickCount64() >= end) {
            // Only the deadline marks a tool as timed out; a stop leaves the flag false and the
            // output as far as it was read.
            for (std::size_t i = 0; i < runs.size(); ++i)
                if (!runs[i].done && runs[i].process) results[i].timedOut = true;
            break;
        }
        if (WaitForSingleObject(stopEvent(), 10) == WAIT_OBJECT_0) break;  // stop: end them
    }
    for (Run& r : runs) {
        if (r.job) TerminateJobObject(r.job, 1), CloseHandle(r.job);
        if (r.process) CloseHandle(r.process);
        if (r.pipe) CloseHandle(r.pipe);
    }
    return results;
}

namespace {

// On PATH (its folders only: not the current folder, where anyone may have put one), then
// where smartmontools for Windows installs itself.
std::optional<std::wstring> findSmartctl() {
    std::wstring path(32767, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
    // For "C:\A;C:\B" (9 characters) the first round takes 0 to 4 and sets start to 5; the second
    // finds no semicolon, ends at 9 and sets start to 10, which ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring dir = path.substr(start, end - start);
        start = end + 1;
        if (dir.size() > 1 && dir.front() == L'"' && dir.back() == L'"')
            dir = dir.substr(1, dir.size() - 2);
        if (dir.empty()) continue;
        const std::wstring file = dir + (dir.back() == L'\\' ? L"" : L"\\") + L"smartctl.exe";
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return file;
    }
    wchar_t base[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ProgramFiles", base, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so MAX_PATH or more means
    // base was not filled.
    if (n > 0 && n < MAX_PATH) {
        const std::wstring installed = std::wstring(base) + L"\\smartmontools\\bin\\smartctl.exe";
        if (GetFileAttributesW(installed.c_str()) != INVALID_FILE_ATTRIBUTES) return installed;
    }
    return std::nullopt;
}

// CreateProcessW gets no application name and takes the program from the line; without quotes a
// path under "C:\Program Files" would be split at the space.
std::wstring quoted(const std::wstring& s) {
    return L"\"" + s + L"\"";
}

// The drives of `smartctl --scan --json`, as their names ("/dev/sda"); a drive name of other
// characters than letters, digits and "/" is left out (it goes into a command line).
std::vector<std::string> scannedDrives(const std::string& output) {
    std::vector<std::string> names;
    // The false turns exceptions off: broken or empty output gives a discarded value, which is not
    // an object, so the list stays empty.
    const auto j = nlohmann::json::parse(output, nullptr, false);
    if (!j.is_object() || !j.contains("devices") || !j["devices"].is_array()) return names;
    for (const auto& d : j["devices"]) {
        if (!d.is_object() || !d.contains("name") || !d["name"].is_string()) continue;
        const std::string name = d["name"].get<std::string>();
        // Letters means lower-case ones: "/dev/sda" passes, while a name with a capital, space,
        // quote or hyphen is dropped, so a name stays one argument and cannot start an option.
        if (name.empty() ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789/") != std::string::npos)
            continue;
        names.push_back(name);
    }
    return names;
}

class SmartCtlSource : public Source {
  public:
    explicit SmartCtlSource(const Config& config) : config_(config) {}
    void collect(Snapshot& out, Clock::time_point now) override {
        const auto smartctl = findSmartctl();
        tool_ = smartctl ? narrow(*smartctl) : "";
        if (!smartctl) {
            cache_.clear();
            return;
        }
        const auto interval = std::chrono::seconds(config_.smartInterval);
        const auto deadline = std::chrono::seconds(config_.toolTimeout);
        // last_ is set before the tools run, so intervals count from start to start, and a scan
        // that fails is tried again only after a full interval.
        if (!last_ || now - *last_ >= interval) {
            last_ = now;
            const auto scan = runTools({quoted(*smartctl) + L" --scan --json"}, deadline);
            drives_ = scannedDrives(scan[0].output);
            std::vector<std::wstring> lines;
            // The lines follow the order of drives_, so answers[i] belongs to drives_[i]. With -n
            // standby smartctl leaves a sleeping disk alone instead of spinning it up.
            for (const std::string& d : drives_)
                lines.push_back(quoted(*smartctl) + L" --json -n standby -H -A " + widen(d));
            const auto answers = runTools(lines, deadline);
            for (std::size_t i = 0; i < drives_.size(); ++i) {
                const std::string disk = drives_[i].substr(drives_[i].find_last_of('/') + 1);
                std::string problem;
                // An answer with no verdict, no problem and no timeout passes without a message.
                // Whatever the failure, the cached verdict stays and counts until it is too old.
                if (auto r = parseSmart(answers[i].output, disk, &problem)) {
                    cache_[disk] = {std::move(*r), now};
                    // Forgetting the last message lets the same failure be reported again after a
                    // good answer.
                    said_.erase(disk);
                } else if (!problem.empty() || answers[i].timedOut) {
                    say(disk,
                        "smartctl " + drives_[i] + ": " +
                            (answers[i].timedOut
                                 ? "no answer within " + std::to_string(config_.toolTimeout) + " s"
                                 : "unexpected output (" + echoed(problem) + ")") +
                            "; no verdict from this disk");
                }
                cache_.try_emplace(disk);  // listed: it has a reading, if only "could not be read"
            }
        }
        std::set<std::string> listed;
        for (const std::string& d : drives_) listed.insert(d.substr(d.find_last_of('/') + 1));
        for (auto it = cache_.begin(); it != cache_.end();) {
            // A disk from an earlier scan that the latest one lacks gives a notice instead of a
            // reading. Its entry stays, so the notice comes back at each pass until the disk is
            // listed again.
            if (!listed.count(it->first)) {
                out.notices.push_back({kSymWarning, "smart-gone " + it->first,
                                       "Hard disk " + it->first + " is no longer found"});
                ++it;
                continue;
            }
            // A disk that never gave a verdict has no time and is not current. With an interval of
            // 600 s and three stale intervals, a verdict 1800 s old still counts and one of 1801 s
            // does not.
            const bool current =
                it->second.when && now - *it->second.when <= interval * kSmartStaleIntervals;
            if (current) {
                out.readings.push_back(it->second.reading);
            } else {
                // Listed, but no verdict (none yet, or too old): never "ok".
                Reading r;
                r.item = Item::HardDisk;
                r.id = "disk/" + it->first;
                r.name = "Hard disk " + it->first;
                r.unreadable = true;
                r.unreadableText = "could not be read (no SMART health verdict)";
                out.readings.push_back(std::move(r));
            }
            ++it;
        }
    }
    // A pass that is due calls runTools twice, each with the full timeout: a toolTimeout of 5
    // allows 10 s.
    std::chrono::milliseconds deadline() const override {
        return std::chrono::seconds(2 * config_.toolTimeout);
    }
    bool outside() const override { return true; }
    std::string found() const override {
        if (tool_.empty())
            return "SMART: smartctl not found (on PATH or in %ProgramFiles%\\smartmontools\\bin)";
        std::string disks;
        for (const std::string& d : drives_) disks += (disks.empty() ? "" : ", ") + d;
        return "SMART (" + tool_ + "): " + (disks.empty() ? "no drives found" : disks);
    }
    bool present() const override { return !drives_.empty(); }
    std::vector<std::string> takeErrors() override { return std::exchange(errors_, {}); }

  private:
    struct Verdict {
        Reading reading;
        std::optional<Clock::time_point> when;
    };
    // Queues a text only when it differs from the disk's last one, so a lasting failure is
    // reported once and not at each interval.
    void say(const std::string& disk, const std::string& text) {
        if (said_[disk] != text) errors_.push_back(text);
        said_[disk] = text;
    }
    const Config& config_;
    std::string tool_;
    std::optional<Clock::time_point> last_;
    std::vector<std::string> drives_;
    std::map<std::string, Verdict> cache_;
    std::map<std::string, std::string> said_;
    std::vector<std::string> errors_;
};

}  // namespace

// The source keeps a reference to this Config, not a copy, so the Config must outlive it.
std::unique_ptr<Source> makeSmartCtlSource(const SourceSetting& setting) {
    return std::make_unique<SmartCtlSource>(setting.config);
}

}  // namespace ver2::monitor
