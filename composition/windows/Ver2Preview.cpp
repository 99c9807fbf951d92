// SPDX-License-Identifier: Apache-2.0
// The design-time picture: a panel of its own on the sample installation beside ver2.dll.
#include "composition/windows/Ver2Preview.h"

#include <cwctype>
#include <string_view>

#include "platform/ValuesFile.h"
#include "platform/windows/Wide.h"

namespace ver2 {

namespace {

// What a values file shows in the designer: every state good, a full charge and two messages,
// so that each field, the charge bar and the message rows show how they will look.
constexpr std::string_view kDesignValues =
    "[MB_DIAG_CURRENT]\r\n"
    "IPC_FANS=1\r\nIPC_VOLTAGE=1\r\nIPC_CMOS_BAT=1\r\nIPC_HARDDISK=1\r\nIPC_TEMP=1\r\n"
    "UPS_WORKING=1\r\nUPS_STATE_OF_CHARGE=100\r\nNO_OF_MESSAGES=2\r\n"
    "MESSAGE_1=3Design view: the running panel shows the monitor's values\r\n"
    "MESSAGE_2=1Sample values\r\n";

bool isFile(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<unsigned char>(a[i])) !=
            std::towlower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A private folder in the user's temporary folder with the design-time values file, written
// now (so that it is not stale); empty where it cannot be made.
std::wstring writeDesignValues() {
    static LONG made = 0;  // several previews in one process each have their own
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return {};
    const std::wstring dir = std::wstring(temp, n) + L"Ver2Preview." +
                             std::to_wstring(GetCurrentProcessId()) + L"." +
                             std::to_wstring(InterlockedIncrement(&made));
    if (!CreateDirectoryW(dir.c_str(), nullptr)) return {};
    const std::wstring file = dir + L"\\" + widen(values::kFileName);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD wrote = 0;
    const bool ok = h != INVALID_HANDLE_VALUE &&
                    WriteFile(h, kDesignValues.data(), static_cast<DWORD>(kDesignValues.size()),
                              &wrote, nullptr) &&
                    wrote == kDesignValues.size();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (ok) return dir;
    DeleteFileW(file.c_str());
    RemoveDirectoryW(dir.c_str());
    return {};
}

}  // namespace

std::wstring Ver2Preview::sampleBase(const std::wstring& modulePath) {
    const std::size_t slash = modulePath.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    const std::wstring base = modulePath.substr(0, slash + 1);
    if (!isFile(base + L"Kastrel\\KastrelVer2_1280.bmp") ||
        !isFile(base + L"Kastrel\\KastrelVer2_800.bmp"))
        return {};
    return base;
}

std::optional<std::string> Ver2Preview::Environment::get(const std::string& name) {
    if (!values_.empty() && sameLetters(name, values::kDirectoryVariable)) return values_;
    return system_.get(name);
}

Ver2Preview::Ver2Preview(HINSTANCE instance, const std::wstring& base, HWND parent)
    : parent_(parent),
      valuesDir_(writeDesignValues()),
      toolkit_(instance),
      box_([] { return HWND{}; }),
      screen_([this] { return parent_; }) {
    box_.setBoxes(false);  // a designer is never blocked by a box: reports go to the log
    environment_ = std::make_unique<Environment>(services_.environment, narrow(valuesDir_));
    panel_ = std::make_unique<Ver2>(Platform{toolkit_, box_, screen_, pictures_, services_.files,
                                             services_.scripting, services_.clock,
                                             services_.profile, *environment_});
    panel_->setVerzeichnis(narrow(base));
    panel_->setBildInit(true);
    panel_->setBildShow(true);
    panel_->setTemp(1);
    if (!valuesDir_.empty()) panel_->setDatenLesen(true);
}

Ver2Preview::~Ver2Preview() {
    toolkit_.destroyWindow();
    panel_.reset();
    if (!valuesDir_.empty()) {
        DeleteFileW((valuesDir_ + L"\\" + widen(values::kFileName)).c_str());
        RemoveDirectoryW(valuesDir_.c_str());
    }
}

}  // namespace ver2
