// SPDX-License-Identifier: Apache-2.0
// Plays a `ver2 run` script on the registered control, created by its ProgID through COM and
// reached only through IDispatch, for the third column of tests/windows/compare.sh. It prints
// what `ver2 run` prints for the lines a host can do: the answers of `get`, `{"error"}` for a
// call the control refuses, and the control's reports (through VER2_REPORT_LOG, read after
// each line). `env`/`unenv` set the process environment the control reads; `dump` and the
// commands of the headless driver have no counterpart here and print nothing. With --screen it
// prints the size of the screen instead, for the program it is compared with.
#include <ocidl.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(const wchar_t* w, std::size_t len) {
    if (len == 0) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), s.data(), n, nullptr, nullptr);
    return s;
}

void print(const nlohmann::json& j) {
    std::cout << j.dump() << "\n" << std::flush;
}

// Prints the report lines appended to the log since the last call.
void printReports(const std::wstring& log, long long& seen) {
    HANDLE f = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    std::string text(static_cast<std::size_t>(size.QuadPart - seen), '\0');
    LARGE_INTEGER at{};
    at.QuadPart = seen;
    SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
    DWORD got = 0;
    if (!text.empty()) ReadFile(f, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(f);
    seen += got;
    text.resize(got);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        print({{"report", text.substr(start, end - start)}});
}

nlohmann::json valueOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_BOOL:
            return v.boolVal != VARIANT_FALSE;
        case VT_I2:
            return v.iVal;
        case VT_BSTR:
            return narrow(v.bstrVal, SysStringLen(v.bstrVal));
        default:
            return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The size of the screen the control lays itself out for, as "WIDTH HEIGHT" in pixels.
    if (argc > 1 && std::string(argv[1]) == "--screen") {
        std::cout << GetSystemMetrics(SM_CXSCREEN) << " " << GetSystemMetrics(SM_CYSCREEN) << "\n";
        return 0;
    }
    // The log the control appends its reports to: named before the control exists.
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring log =
        std::wstring(dir) + L"ver2-control-run-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(log.c_str());
    SetEnvironmentVariableW(L"VER2_REPORT_LOG", log.c_str());
    long long seen = 0;

    OleInitialize(nullptr);
    CLSID clsid;
    IDispatch* control = nullptr;
    if (FAILED(CLSIDFromProgID(L"Ver2.Ver2", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&control)))) {
        std::cerr << "control_run: Ver2.Ver2 is not registered\n";
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t sp = line.find(' ');
        const std::string command = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (command == "put" || command == "get") {
            const std::size_t sp2 = rest.find(' ');
            const std::string name = rest.substr(0, sp2);
            const std::string value = sp2 == std::string::npos ? "" : rest.substr(sp2 + 1);
            std::wstring wname = widen(name);
            LPOLESTR names = wname.data();
            DISPID id = 0;
            HRESULT hr = control->GetIDsOfNames(IID_NULL, &names, 1, 0, &id);
            VARIANT result;
            VariantInit(&result);
            if (SUCCEEDED(hr) && command == "put") {
                // The value as text: the control converts it as automation does.
                VARIANT arg;
                VariantInit(&arg);
                arg.vt = VT_BSTR;
                const std::wstring w = widen(value);
                arg.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
                DISPID named = DISPID_PROPERTYPUT;
                DISPPARAMS p{&arg, &named, 1, 1};
                hr = control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr,
                                     nullptr);
                VariantClear(&arg);
            } else if (SUCCEEDED(hr)) {
                DISPPARAMS p{nullptr, nullptr, 0, 0};
                hr = control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &p, &result, nullptr,
                                     nullptr);
            }
            printReports(log, seen);
            if (FAILED(hr))
                print({{"error", nullptr}});
            else if (command == "get")
                print({{"get", name}, {"value", valueOf(result)}});
            VariantClear(&result);
        } else if (command == "env") {
            const std::size_t eq = rest.find('=');
            if (eq != std::string::npos)
                SetEnvironmentVariableW(widen(rest.substr(0, eq)).c_str(),
                                        widen(rest.substr(eq + 1)).c_str());
        } else if (command == "unenv") {
            SetEnvironmentVariableW(widen(rest).c_str(), nullptr);
        }
    }
    control->Release();
    printReports(log, seen);
    DeleteFileW(log.c_str());
    OleUninitialize();
    return 0;
}
