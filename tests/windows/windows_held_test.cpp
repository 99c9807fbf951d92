// SPDX-License-Identifier: Apache-2.0
// A values file that another process holds open exclusively: every refresh reports what
// fails and returns, and the file is read again once it is released.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/RunCommand.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {
namespace {

namespace fs = std::filesystem;

// ver2_win_hold.exe beside this program, holding one file until it is stopped.
class Holder {
  public:
    // Returns once the child has printed its word or its output pipe has closed, so when held() is
    // true the exclusive handle is already open.
    explicit Holder(const fs::path& file) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const fs::path exe = fs::path(self).parent_path() / L"ver2_win_hold.exe";
        // TRUE makes both ends of each pipe inheritable, which the child needs for its standard
        // handles.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE outRead, outWrite, inRead;
        CreatePipe(&outRead, &outWrite, &sa, 0);
        CreatePipe(&inRead, &inWrite_, &sa, 0);
        // The ends kept here must not pass to the child: with its own copy of inWrite_ it would
        // never see its input end, and release() would run into its timeout.
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(inWrite_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inRead;
        si.hStdOutput = outWrite;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // The program path is repeated as argv[0], so the child counts two arguments; the quotes
        // keep paths with spaces whole.
        std::wstring cmd = L"\"" + exe.wstring() + L"\" \"" + file.wstring() + L"\"";
        started_ = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &si, &pi_);
        // With the parent's copy of outWrite closed, a child that exits without printing breaks
        // the pipe and ReadFile fails instead of blocking forever.
        CloseHandle(outWrite);
        CloseHandle(inRead);
        char buf[8] = {};
        DWORD got = 0;
        held_ = started_ && ReadFile(outRead, buf, 4, &got, nullptr) && got == 4 &&
                std::string(buf, 4) == "held";
        CloseHandle(outRead);
    }
    ~Holder() { release(); }
    bool held() const { return held_; }
    // Closing the pipe ends the child's input, which makes it close the file and exit; the wait,
    // at most ten seconds, lets that happen before the file is read again. A second call, as from
    // the destructor, does nothing.
    void release() {
        if (inWrite_) CloseHandle(inWrite_), inWrite_ = nullptr;
        if (started_) {
            WaitForSingleObject(pi_.hProcess, 10000);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
            started_ = false;
        }
    }

  private:
    HANDLE inWrite_ = nullptr;
    PROCESS_INFORMATION pi_{};
    // held_ records how construction went and stays true after release().
    bool started_ = false, held_ = false;
};

TEST(WindowsHeldValuesFile, EachRefreshReportsAndReturnsThenReadsOnceReleased) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("ver2-held-" + std::to_string(rd()));
    fs::create_directories(dir);
    const fs::path values = dir / L"MBDiagValues.ini";
    std::ofstream(values, std::ios::binary)
        << "[MB_DIAG_CURRENT]\r\nIPC_FANS=2\r\nNO_OF_MESSAGES=1\r\nMESSAGE_1=2frei\r\n";
    const std::string d = narrow(dir.wstring());
    // Both phases start from these same lines, so only the lock differs between them.
    const std::string setup =
        "env Temp=" + d + "\nput Verzeichnis " + d + "\\\nput BildInit True\nput Temp 1\n";
    {
        Holder holder(values);
        ASSERT_TRUE(holder.held());
        for (int refresh = 0; refresh < 2; ++refresh) {
            std::istringstream script(setup + "put DatenLesen True\nget Temp\n");
            std::ostringstream out;
            const auto start = std::chrono::steady_clock::now();
            runScript(script, out);
            const auto took = std::chrono::steady_clock::now() - start;
            // The values cannot be read: the profile calls find nothing.
            EXPECT_NE(out.str().find("\"report\""), std::string::npos) << out.str();
            // The word stands only in MESSAGE_1 of the values file, never in the script, so
            // finding it would mean the file was read.
            EXPECT_EQ(out.str().find("frei"), std::string::npos) << out.str();
            // Six reset attempts half a second apart are the longest wait a refresh has.
            EXPECT_LT(took, std::chrono::seconds(10));
        }
        holder.release();
    }
    std::istringstream script(setup + "put DatenLesen True\ndump\n");
    std::ostringstream out;
    runScript(script, out);
    EXPECT_NE(out.str().find("frei"), std::string::npos) << out.str();
    // With an error code, a failed cleanup does not throw and fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace ver2
