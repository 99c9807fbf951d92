// SPDX-License-Identifier: Apache-2.0
// A host that checks the control behaves as a guest in its process: it leaves the host's
// threads, apartments and module list as it found them. One case per run, one "case result"
// line, exit 0 when it holds (tests/windows/control.sh runs each with the control registered):
//
//   ver2_win_guest_host thread-exit BASE  a thread of its own apartment creates the control,
//                                         sets Verzeichnis and BildInit, releases it,
//                                         uninitialises COM and ends: within 5 s
//   ver2_win_guest_host unload BASE       after the same on the main thread,
//                                         CoFreeUnusedLibrariesEx(0, 0) unloads ver2.dll
//   ver2_win_guest_host apartment BASE    a thread refreshes the control (the refresh reaches
//                                         the scripting object), releases it and uninitialises
//                                         COM: the thread is in no apartment any more, so a
//                                         multithreaded one can be entered
#include <ocidl.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/windows/control/HostCalls.h"

namespace {

using namespace ver2::test;

std::wstring g_base;

VARIANT boolean(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Creates the control by its ProgID and does what a screen closed before its first refresh
// does (with `refresh`, one refresh more); returns the control, or nullptr.
IDispatch* useControl(bool refresh) {
    CLSID clsid;
    IDispatch* d = nullptr;
    if (FAILED(CLSIDFromProgID(L"Ver2.Ver2", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&d))))
        return nullptr;
    VARIANT dir;
    VariantInit(&dir);
    dir.vt = VT_BSTR;
    dir.bstrVal = SysAllocString(g_base.c_str());
    put(d, kVerzeichnis, dir);
    VariantClear(&dir);
    put(d, kBildInit, boolean(true));
    if (refresh) {
        VARIANT t;
        VariantInit(&t);
        t.vt = VT_I2;
        t.iVal = 1;
        put(d, kTemp, t);
        put(d, kDatenLesen, boolean(true));
    }
    return d;
}

struct Outcome {
    bool created = false;
    HRESULT after = E_FAIL;  // what entering an apartment answered after the release
};

DWORD WINAPI hostThread(void* arg) {
    auto* o = static_cast<Outcome*>(arg);
    const bool refresh = o->after == S_FALSE;  // asked by the apartment case
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    IDispatch* d = useControl(refresh);
    o->created = d != nullptr;
    if (d) d->Release();
    CoUninitialize();
    if (refresh) {
        o->after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(o->after)) CoUninitialize();
    }
    return 0;
}

int report(const char* name, bool ok, const std::string& what) {
    std::printf("%s %s%s%s\n", name, ok ? "ok" : "FAILED", what.empty() ? "" : ": ", what.c_str());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

std::string hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
    return text;
}

int runThread(const char* name, LPTHREAD_START_ROUTINE routine, Outcome& o) {
    HANDLE t = CreateThread(nullptr, 0, routine, &o, 0, nullptr);
    if (!t) return report(name, false, "no thread");
    const DWORD waited = WaitForSingleObject(t, 5000);
    CloseHandle(t);
    if (waited != WAIT_OBJECT_0) {
        report(name, false, "the host's thread did not end within 5 s");
        // A thread stuck in the loader would hold the process's own exit too.
        TerminateProcess(GetCurrentProcess(), 1);
    }
    return -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ver2_win_guest_host thread-exit|unload|apartment BASE\n");
        return 2;
    }
    const std::wstring mode = argv[1];
    g_base = argv[2];
    if (mode == L"thread-exit") {
        Outcome o;
        runThread("thread-exit", hostThread, o);
        if (!o.created) return report("thread-exit", false, "the control was not created");
        return report("thread-exit", GetModuleHandleW(L"ver2.dll") == nullptr,
                      GetModuleHandleW(L"ver2.dll") ? "ver2.dll stayed loaded" : "");
    }
    if (mode == L"unload") {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
            return report("unload", false, "no apartment");
        IDispatch* d = useControl(false);
        if (!d) return report("unload", false, "the control was not created");
        d->Release();
        CoFreeUnusedLibrariesEx(0, 0);
        const bool gone = GetModuleHandleW(L"ver2.dll") == nullptr;
        CoUninitialize();
        return report("unload", gone, gone ? "" : "ver2.dll stayed loaded");
    }
    if (mode == L"apartment") {
        Outcome o;
        o.after = S_FALSE;
        runThread("apartment", hostThread, o);
        if (!o.created) return report("apartment", false, "the control was not created");
        return report("apartment", o.after == S_OK,
                      o.after == S_OK ? "" : "entering a multithreaded apartment: " + hex(o.after));
    }
    return 2;
}
