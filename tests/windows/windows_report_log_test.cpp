// SPDX-License-Identifier: Apache-2.0
// Two processes that report at once append to the same VER2_REPORT_LOG: every line is whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/windows/Win32.h"

namespace ver2 {
namespace {

namespace fs = std::filesystem;

// ver2_win_report.exe beside this program, showing `count` reports as `id`.
PROCESS_INFORMATION startReporter(int id, int count) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path exe = fs::path(self).parent_path() / L"ver2_win_report.exe";
    std::wstring cmd =
        L"\"" + exe.wstring() + L"\" " + std::to_wstring(id) + L" " + std::to_wstring(count);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        pi.hProcess = nullptr;
    return pi;
}

TEST(ReportLog, TwoProcessesReportingAtOnceNeverTearALine) {
    constexpr int kCount = 3000;
    const fs::path log = fs::temp_directory_path() / L"ver2-report-log-test.txt";
    fs::remove(log);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VER2_REPORT_LOG", log.c_str()));  // inherited
    PROCESS_INFORMATION a = startReporter(1, kCount), b = startReporter(2, kCount);
    SetEnvironmentVariableW(L"VER2_REPORT_LOG", nullptr);
    ASSERT_TRUE(a.hProcess && b.hProcess);
    for (PROCESS_INFORMATION* p : {&a, &b}) {
        EXPECT_EQ(WaitForSingleObject(p->hProcess, 120000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(p->hProcess, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(p->hProcess);
        CloseHandle(p->hThread);
    }
    std::ifstream in(log, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    in.close();
    fs::remove(log);
    const std::string text = all.str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Each line whole: its id, its number, and letters of the id as many as the number says;
    // each process's lines in the order it wrote them.
    const std::regex line("report ([12]) ([0-9]+) ([bc]+)");
    int next[3] = {0, 0, 0}, whole[3] = {0, 0, 0}, torn = 0, outOfOrder = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        const std::string l = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 2;
        std::smatch m;
        const bool parsed = std::regex_match(l, m, line);
        const int id = parsed ? std::stoi(m[1]) : 0, n = parsed ? std::stoi(m[2]) : 0;
        if (!parsed || m.str(3) != std::string(static_cast<std::size_t>(20 + n % 300),
                                               static_cast<char>('a' + id))) {
            ++torn;
            continue;
        }
        if (n != next[id]) ++outOfOrder;
        next[id] = n + 1;
        ++whole[id];
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(whole[1], kCount);
    EXPECT_EQ(whole[2], kCount);
}

}  // namespace
}  // namespace ver2
