// SPDX-License-Identifier: Apache-2.0
// A form container for the registered control: a top-level window holding an "AtlAxWin"
// window of the system's atl.dll that creates the control by its ProgID and activates it in
// place. It drives the control through IDispatch as a host does and prints what it sees, one
// "key value" line each, for tests/windows/control-window.sh.
//
//   ver2_win_atl_host shot BASE OUT.bmp   host order; the control's pixels, its size, the
//                                        message rows before and after a click on the scroll
//                                        bar's down arrow, a wheel notch over the rows and the
//                                        up arrow key on the bar
//   ver2_win_atl_host box BASE            BildShow without a background: one modal box; a host
//                                        call made while it is open is held back until it is
//                                        closed; then the host drops the control while a
//                                        second box is open
#include <ocidl.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/windows/control/HostCalls.h"

namespace {

using namespace ver2::test;

using AxWinInit = BOOL(WINAPI*)();
using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);

template <class F>
F procOf(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

void say(const std::string& key, const std::string& value) {
    std::printf("%s %s\n", key.c_str(), value.c_str());
    std::fflush(stdout);
}

void pump(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        Sleep(25);
    }
}

LRESULT CALLBACK frameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, msg, wp, lp);
}

struct Host {
    HWND frame = nullptr, ax = nullptr, control = nullptr;
    IDispatch* panel = nullptr;
};

Host makeHost(const wchar_t* title) {
    Host h;
    HMODULE atl = LoadLibraryW(L"atl.dll");
    auto init = procOf<AxWinInit>(atl, "AtlAxWinInit");
    auto get = procOf<AxGetControl>(atl, "AtlAxGetControl");
    if (!atl || !init || !get || !init()) {
        say("error", "atl.dll has no AtlAxWin");
        return h;
    }
    WNDCLASSW c{};
    c.lpfnWndProc = frameProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"Ver2TestForm";
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&c);
    h.frame = CreateWindowExW(0, L"Ver2TestForm", title, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                              0, 1280, 1024, nullptr, nullptr, c.hInstance, nullptr);
    h.ax = CreateWindowExW(0, L"AtlAxWin", L"Ver2.Ver2", WS_CHILD | WS_VISIBLE, 0, 0, 1280, 1024,
                           h.frame, nullptr, c.hInstance, nullptr);
    IUnknown* unk = nullptr;
    if (!h.ax || FAILED(get(h.ax, &unk)) || !unk) {
        say("error", "AtlAxWin did not create Ver2.Ver2");
        return h;
    }
    unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&h.panel));
    IOleWindow* ow = nullptr;
    if (SUCCEEDED(unk->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ow)))) {
        ow->GetWindow(&h.control);
        ow->Release();
    }
    unk->Release();
    say("inplace", h.control ? "yes" : "no");
    return h;
}

// One element window's rectangle and caption, for captions() below (a CALLBACK: 32-bit
// Windows calls it __stdcall, which a lambda is not).
BOOL CALLBACK addCaption(HWND w, LPARAM lp) {
    auto& out = *reinterpret_cast<std::vector<std::pair<RECT, std::wstring>>*>(lp);
    wchar_t cls[64];
    GetClassNameW(w, cls, 64);
    if (std::wstring(cls) != L"Ver2Element") return TRUE;
    RECT r;
    GetWindowRect(w, &r);
    wchar_t text[1024];
    const int n = GetWindowTextW(w, text, 1024);
    out.push_back({r, std::wstring(text, static_cast<std::size_t>(std::max(0, n)))});
    return TRUE;
}

// The texts of the message rows, top to bottom: the element windows whose left edge is that of
// the message lines (the first row's left edge is the leftmost of any captioned window below
// the picture boxes).
std::vector<std::pair<RECT, std::wstring>> captions(HWND control) {
    std::vector<std::pair<RECT, std::wstring>> found;
    EnumChildWindows(control, addCaption, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<std::wstring> messageRows(HWND control, int rowsLeft) {
    auto all = captions(control);
    std::vector<std::pair<LONG, std::wstring>> rows;
    for (auto& [r, t] : all)
        if (std::abs(r.left - rowsLeft) <= 1 && r.right - r.left > 300) rows.push_back({r.top, t});
    std::sort(rows.begin(), rows.end());
    std::vector<std::wstring> texts;
    for (auto& [top, t] : rows) texts.push_back(t);
    return texts;
}

void sayRows(const char* key, const std::vector<std::wstring>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        say(std::string(key) + std::to_string(i + 1), narrow(rows[i]));
}

bool writeBmp(HWND w, const std::wstring& path) {
    RECT r;
    GetWindowRect(w, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    BITMAPFILEHEADER fh{};
    const DWORD size = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + size;
    bool ok = false;
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
        ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 &&
             std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
             std::fwrite(bits, size, 1, f) == 1;
        std::fclose(f);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Press and release go into the input queue together: the scroll bar tracks the button in a
// loop of its own from the press on.
void click(POINT p) {
    SetCursorPos(p.x, p.y);
    pump(2);
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    pump(8);
}

// Closes every report box the panel opens (the files may lack some of what it reads) and
// prints its text.
void CALLBACK closeReports(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND box = FindWindowW(L"#32770", L"Ver2")) {
        wchar_t text[1024] = L"";
        GetDlgItemTextW(box, 0xFFFF, text, 1024);
        say("report", narrow(text));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

int shot(const std::wstring& base, const std::wstring& out) {
    Host h = makeHost(L"Ver2 form");
    if (!h.panel) return 1;
    SetTimer(nullptr, 0, 100, closeReports);
    putText(h.panel, kVerzeichnis, base);
    putBool(h.panel, kBildInit, true);
    putBool(h.panel, kBildShow, true);
    putShort(h.panel, kTemp, 1);
    putBool(h.panel, kDatenLesen, true);
    pump();
    RECT r;
    GetWindowRect(h.control, &r);
    say("size", std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
    RedrawWindow(h.control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pump();
    say("screenshot", writeBmp(h.control, out) ? "written" : "failed");

    // The scroll bar: the system control among the control's children.
    HWND bar = FindWindowExW(h.control, nullptr, L"SCROLLBAR", nullptr);
    auto all = captions(h.control);
    // The message rows start right of the symbols; the leftmost wide captioned element below
    // the picture boxes is the first row.
    LONG rowsLeft = 1 << 30;
    for (auto& [rc, t] : all)
        if (rc.right - rc.left > 300 && rc.top > r.top + (r.bottom - r.top) / 2)
            rowsLeft = std::min(rowsLeft, rc.left);
    sayRows("row", messageRows(h.control, rowsLeft));
    if (bar) {
        RECT b;
        GetWindowRect(bar, &b);
        const int arrow = GetSystemMetrics(SM_CYVSCROLL);
        click(POINT{(b.left + b.right) / 2, b.bottom - arrow / 2 - 1});
        sayRows("clicked", messageRows(h.control, rowsLeft));
        // One notch of the wheel towards the operator over the first message row.
        SetCursorPos(rowsLeft + 40, b.top + 10);
        pump(2);
        INPUT wheel{};
        wheel.type = INPUT_MOUSE;
        wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
        wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
        SendInput(1, &wheel, sizeof(INPUT));
        pump(8);
        sayRows("wheeled", messageRows(h.control, rowsLeft));
        // The arrow key up with the focus on the bar.
        SetFocus(bar);
        INPUT key[2]{};
        key[0].type = key[1].type = INPUT_KEYBOARD;
        key[0].ki.wVk = key[1].ki.wVk = VK_UP;
        key[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, key, sizeof(INPUT));
        pump(8);
        sayRows("keyed", messageRows(h.control, rowsLeft));
    } else {
        say("error", "no scroll bar window");
    }
    h.panel->Release();
    DestroyWindow(h.frame);
    pump(4);
    say("done", "yes");
    return 0;
}

// While a box is open the host's window gets messages: a timer makes a host call then (it
// must be held back: Temp still reads its old value), and another closes the box.
Host* g_host = nullptr;
int g_phase = 0;

void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(L"#32770", L"Ver2");
    if (!box) return;
    KillTimer(nullptr, id);
    wchar_t text[1024] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    if (g_phase == 0) {
        say("box", narrow(text));
        // A host call while the box is open: set Temp, then read it back at once.
        putShort(g_host->panel, kTemp, 3);
        say("temp-during-box", std::to_string(getShort(g_host->panel, kTemp)));
    } else {
        say("box2", narrow(text));
        // The host drops the control while this box is open.
        IDispatch* p = std::exchange(g_host->panel, nullptr);
        p->Release();
        DestroyWindow(g_host->ax);
        say("released-during-box", "yes");
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

int box(const std::wstring& base) {
    Host h = makeHost(L"Ver2 form");
    if (!h.panel) return 1;
    g_host = &h;
    putText(h.panel, kVerzeichnis, base);
    const UINT_PTR reports = SetTimer(nullptr, 0, 100, closeReports);
    putBool(h.panel, kBildInit, true);  // without the files it reads: reports, closed
    KillTimer(nullptr, reports);
    pump();
    const UINT_PTR t = SetTimer(nullptr, 0, 200, onTimer);
    putBool(h.panel, kBildShow, true);  // no background: one box
    KillTimer(nullptr, t);
    say("temp-after-box", std::to_string(getShort(h.panel, kTemp)));
    g_phase = 1;
    HWND control = h.control;
    const UINT_PTR t2 = SetTimer(nullptr, 0, 200, onTimer);
    putBool(h.panel, kBildShow, true);  // the second box; the host lets go meanwhile
    KillTimer(nullptr, t2);
    pump(4);
    say("control-window-left", IsWindow(control) ? "yes" : "no");
    if (h.panel) h.panel->Release();
    DestroyWindow(h.frame);
    say("done", "yes");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ver2_win_atl_host shot|box BASE [OUT.bmp]\n");
        return 2;
    }
    OleInitialize(nullptr);
    const std::wstring mode = argv[1];
    int rc = 2;
    if (mode == L"shot" && argc >= 4)
        rc = shot(argv[2], argv[3]);
    else if (mode == L"box")
        rc = box(argv[2]);
    OleUninitialize();
    return rc;
}
