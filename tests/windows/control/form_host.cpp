// SPDX-License-Identifier: Apache-2.0
// A form container of its own for the registered control, as a form-based host has one: a
// client site with in-place and control sites and ambient properties, a frame and a document
// window, a message loop that hands each key to the UI-active object first, and a next control
// (an edit field) that Tab reaches after the control. It prints what it sees, one "key value"
// line each, for tests/windows/control-window.sh.
//
//   ver2_win_form_host keys BASE         UI activation (by verb and by a click), focus, Tab into
//                                        the control, to its scroll bar and out to the edit
//                                        field, the arrow and page keys on the bar
//   ver2_win_form_host design BASE LOG   ambient UserMode False: reports go to LOG, no box;
//                                        UserMode True again (OnAmbientPropertyChange): a box;
//                                        then the form is closed while a box is open and a
//                                        call is held back: no box after it, the log has it
//   ver2_win_form_host preview DLL LOG   a copy of ver2.dll in a folder laid out as the
//                                        installer lays it out (Kastrel\, Parameter\): in
//                                        design mode the control shows the panel on the
//                                        background picture at the layout size, in run mode
//                                        (a blank form: nothing set) no longer
#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/windows/control/HostCalls.h"

namespace {

using namespace ver2::test;

void say(const char* key, const std::string& value) {
    std::printf("%s %s\n", key, value.c_str());
    std::fflush(stdout);
}

IOleInPlaceActiveObject* g_active = nullptr;  // what the frame was told is UI-active
HWND g_form = nullptr, g_next = nullptr;
bool g_userMode = true;
RECT g_at{0, 0, 1280, 765};

// A static COM object: its references are those of the form, which outlives the control.
#define STATIC_UNKNOWN                           \
    ULONG STDMETHODCALLTYPE AddRef() override {  \
        return 2;                                \
    }                                            \
    ULONG STDMETHODCALLTYPE Release() override { \
        return 1;                                \
    }

class Frame : public IOleInPlaceFrame {
  public:
    explicit Frame(const char* name) : name_(name) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOleWindow || riid == IID_IOleInPlaceUIWindow ||
            riid == IID_IOleInPlaceFrame)
            *out = static_cast<IOleInPlaceFrame*>(this);
        return *out ? S_OK : E_NOINTERFACE;
    }
    STATIC_UNKNOWN
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override {
        *w = g_form;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        say(name_, object ? "1" : "0");
        if (object) object->AddRef();
        if (active_) active_->Release();
        active_ = object;
        if (std::string(name_) == "frame-active") g_active = object;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  private:
    const char* name_;
    IOleInPlaceActiveObject* active_ = nullptr;
};

Frame g_frame("frame-active"), g_doc("doc-active");

class Site : public IOleClientSite,
             public IOleInPlaceSite,
             public IOleControlSite,
             public IDispatch {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOleClientSite)
            *out = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (riid == IID_IOleControlSite)
            *out = static_cast<IOleControlSite*>(this);
        else if (riid == IID_IDispatch)
            *out = static_cast<IDispatch*>(this);
        return *out ? S_OK : E_NOINTERFACE;
    }
    STATIC_UNKNOWN
    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
        *c = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override {
        *w = g_form;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override {
        say("ui-active", "1");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT pos, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override {
        *frame = &g_frame;
        *doc = &g_doc;
        *pos = *clip = g_at;
        info->fMDIApp = FALSE;
        info->hwndFrame = g_form;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override {
        say("ui-active", "0");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
    // IOleControlSite: Tab out of the control moves to the form's next control.
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** d) override {
        *d = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* m, DWORD) override {
        if (m->message != WM_KEYDOWN || m->wParam != VK_TAB) return S_FALSE;
        SetFocus(g_next);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL in) override {
        say("site-focus", in ? "1" : "0");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }
    // IDispatch: the ambient properties; only UserMode is answered.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        if (id != DISPID_AMBIENT_USERMODE || !result) return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = g_userMode ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
};

Site g_site;

// The host's message loop: a key goes to the UI-active object first.
void route(MSG& m) {
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST && g_active &&
        g_active->TranslateAccelerator(&m) == S_OK)
        return;
    TranslateMessage(&m);
    DispatchMessageW(&m);
}

void pump(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) route(m);
        Sleep(20);
    }
}

// A key as the system would queue it for the focused window, through the host's loop.
void key(WORD vk) {
    MSG m{GetFocus(), WM_KEYDOWN, vk, 1, GetTickCount(), {}};
    route(m);
    pump(3);
}

std::string focusName(HWND control) {
    HWND f = GetFocus();
    wchar_t cls[64] = L"";
    if (f) GetClassNameW(f, cls, 64);
    if (f == g_next) return "next";
    if (f == control) return "control";
    if (f && IsChild(control, f) && _wcsicmp(cls, L"SCROLLBAR") == 0) return "bar";
    if (f && IsChild(control, f)) return "inside";
    return "elsewhere";
}

LRESULT CALLBACK formProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, msg, wp, lp);
}

struct Control {
    IOleObject* ole = nullptr;
    IDispatch* panel = nullptr;
    HWND window = nullptr;
};

// The control from the registered class, or from the library `dll` itself.
Control place(const std::wstring& base, const wchar_t* dll = nullptr) {
    Control c;
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"Ver2.Ver2", &clsid))) {
        say("error", "no Ver2.Ver2");
        return c;
    }
    if (dll) {
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        HMODULE module = LoadLibraryW(dll);
        const auto get = module ? reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(
                                      GetProcAddress(module, "DllGetClassObject")))
                                : nullptr;
        IClassFactory* factory = nullptr;
        if (!get || FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
            say("error", "no class in the library");
            return c;
        }
        factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&c.ole));
        factory->Release();
    } else {
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                         reinterpret_cast<void**>(&c.ole));
    }
    if (!c.ole) {
        say("error", "no control");
        return c;
    }
    c.ole->SetClientSite(&g_site);  // OLEMISC_SETCLIENTSITEFIRST
    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(
            c.ole->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
        persist->InitNew();
        persist->Release();
    }
    c.ole->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&c.panel));
    say("inplace",
        SUCCEEDED(c.ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &g_site, 0, g_form, &g_at))
            ? "yes"
            : "no");
    IOleWindow* ow = nullptr;
    if (SUCCEEDED(c.ole->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ow)))) {
        ow->GetWindow(&c.window);
        ow->Release();
    }
    if (!base.empty()) putText(c.panel, kVerzeichnis, base);
    return c;
}

void unplace(Control& c) {
    if (c.panel) c.panel->Release();
    if (c.ole) {
        c.ole->Close(OLECLOSE_NOSAVE);
        c.ole->SetClientSite(nullptr);
        c.ole->Release();
    }
    c = {};
}

int keys(const std::wstring& base) {
    Control c = place(base);
    if (!c.panel || !c.window) return 1;
    putBool(c.panel, kBildInit, true);
    putBool(c.panel, kBildShow, true);
    putShort(c.panel, kTemp, 1);
    putBool(c.panel, kDatenLesen, true);
    pump();
    HWND bar = FindWindowExW(c.window, nullptr, L"SCROLLBAR", nullptr);
    say("bar", bar && IsWindowVisible(bar) ? "shown" : "missing");
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE | SIF_RANGE;
    GetScrollInfo(bar, SB_CTL, &info);
    say("page", std::to_string(info.nPage) + " of " + std::to_string(info.nMax - info.nMin + 1));
    c.ole->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &g_site, 0, g_form, &g_at);
    pump(3);
    say("focus", focusName(c.window));
    key(VK_TAB);
    say("tab1", focusName(c.window));
    key(VK_DOWN);
    say("down", std::to_string(GetScrollPos(bar, SB_CTL)));
    key(VK_NEXT);
    say("next", std::to_string(GetScrollPos(bar, SB_CTL)));
    key(VK_HOME);
    say("home", std::to_string(GetScrollPos(bar, SB_CTL)));
    key(VK_TAB);
    say("tab2", focusName(c.window));
    // The edit field took the focus: the container deactivates the control's UI.
    IOleInPlaceObject* ipo = nullptr;
    c.ole->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ipo));
    if (ipo) {
        ipo->UIDeactivate();
        ipo->Release();
    }
    // A click into the control activates it again.
    RECT r;
    GetWindowRect(c.window, &r);
    SetCursorPos(r.left + 40, r.top + 40);
    pump(2);
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    pump(8);
    say("clicked", focusName(c.window));
    unplace(c);
    pump(2);
    say("done", "yes");
    return 0;
}

int g_boxes = 0;
bool g_closeDuringBox = false;
Control* g_closing = nullptr;

void CALLBACK closeBoxes(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowW(L"#32770", L"Ver2");
    if (!box) return;
    ++g_boxes;
    if (g_closeDuringBox && g_closing) {
        g_closeDuringBox = false;
        // A host call while the box is open (held back), then the form goes.
        putBool(g_closing->panel, kDatenLesen, true);
        g_closing->ole->Close(OLECLOSE_NOSAVE);
        g_closing->ole->SetClientSite(nullptr);
        say("closed-during-box", "yes");
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

int lines(const std::wstring& log) {
    int n = 0;
    if (FILE* f = _wfopen(log.c_str(), L"rb")) {
        for (int ch; (ch = std::fgetc(f)) != EOF;) n += ch == '\n';
        std::fclose(f);
    }
    return n;
}

int design(const std::wstring& base, const std::wstring& log) {
    SetEnvironmentVariableW(L"VER2_REPORT_LOG", log.c_str());
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, closeBoxes);
    g_userMode = false;
    Control c = place(base);
    if (!c.panel) return 1;
    putBool(c.panel, kBildShow, true);  // no background picture below BASE: one report
    pump(5);
    say("design-boxes", std::to_string(g_boxes));
    say("design-logged", std::to_string(lines(log)));
    // Run mode again: the control reads the ambient property anew.
    g_userMode = true;
    IOleControl* oc = nullptr;
    c.ole->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&oc));
    if (oc) {
        oc->OnAmbientPropertyChange(DISPID_AMBIENT_USERMODE);
        oc->Release();
    }
    putBool(c.panel, kBildShow, true);
    pump(5);
    say("run-boxes", std::to_string(g_boxes));
    // The form closes while a box is open, with a refresh held back.
    g_boxes = 0;
    const int before = lines(log);
    g_closing = &c;
    g_closeDuringBox = true;
    putBool(c.panel, kBildShow, true);
    pump(10);
    say("boxes-after-close", std::to_string(g_boxes));
    say("logged-after-close", std::to_string(lines(log) - before));
    KillTimer(nullptr, timer);
    c.panel->Release();
    c.ole->Release();
    say("done", "yes");
    return 0;
}

// The share of a grid of points of the control's window (as the screen shows it) that have
// the colour of the same point of `picture`, in per cent.
int pictureShare(HWND control, const std::wstring& picture) {
    HBITMAP expected = static_cast<HBITMAP>(
        LoadImageW(nullptr, picture.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!expected) return -1;
    BITMAP info{};
    GetObjectW(expected, sizeof info, &info);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, expected);
    RECT r;
    GetWindowRect(control, &r);
    int same = 0, all = 0;
    for (int y = 10; y < info.bmHeight && y < r.bottom - r.top; y += 37)
        for (int x = 10; x < info.bmWidth && x < r.right - r.left; x += 41) {
            const COLORREF a = GetPixel(mem, x, y), b = GetPixel(screen, r.left + x, r.top + y);
            const auto alike = [](int u, int v) { return u - v < 8 && v - u < 8; };
            same += alike(GetRValue(a), GetRValue(b)) && alike(GetGValue(a), GetGValue(b)) &&
                    alike(GetBValue(a), GetBValue(b));
            ++all;
        }
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DeleteObject(expected);
    return all ? same * 100 / all : -1;
}

std::string sizeOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

int preview(const std::wstring& dll, const std::wstring& log) {
    SetEnvironmentVariableW(L"VER2_REPORT_LOG", log.c_str());
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, closeBoxes);
    const std::wstring picture =
        dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"Kastrel\\KastrelVer2_1280.bmp";
    // A blank form in the designer: the host sets nothing.
    g_userMode = false;
    g_at = {0, 0, 400, 300};
    Control c = place(L"", dll.c_str());
    if (!c.panel || !c.window) return 1;
    pump(5);
    // the control's window: the preview's, at the layout size the control asked for
    IOleWindow* ow = nullptr;
    c.ole->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ow));
    ow->GetWindow(&c.window);
    say("design-size", sizeOf(c.window));
    say("design-picture", pictureShare(c.window, picture) >= 60 ? "background" : "other");
    // Run mode: the host's settings (none) rule; the panel is no longer the preview.
    g_userMode = true;
    IOleControl* oc = nullptr;
    c.ole->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&oc));
    oc->OnAmbientPropertyChange(DISPID_AMBIENT_USERMODE);
    oc->Release();
    pump(5);
    ow->GetWindow(&c.window);
    ow->Release();
    say("run-picture", pictureShare(c.window, picture) >= 60 ? "background" : "other");
    KillTimer(nullptr, timer);
    say("boxes", std::to_string(g_boxes));
    say("logged", std::to_string(lines(log)));
    unplace(c);
    pump(2);
    say("done", "yes");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: ver2_win_form_host keys BASE | design BASE LOG | preview DLL LOG\n");
        return 2;
    }
    OleInitialize(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = formProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Ver2TestOwnForm";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    g_form = CreateWindowExW(0, wc.lpszClassName, L"Ver2 own form",
                             WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1280, 1000, nullptr,
                             nullptr, wc.hInstance, nullptr);
    g_next = CreateWindowExW(0, L"EDIT", L"next", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 800, 200,
                             24, g_form, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(g_form);
    const std::wstring mode = argv[1];
    int rc = 2;
    if (mode == L"keys")
        rc = keys(argv[2]);
    else if (mode == L"design" && argc >= 4)
        rc = design(argv[2], argv[3]);
    else if (mode == L"preview" && argc >= 4)
        rc = preview(argv[2], argv[3]);
    DestroyWindow(g_form);
    OleUninitialize();
    return rc;
}
