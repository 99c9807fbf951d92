// SPDX-License-Identifier: Apache-2.0
// The in-process server: DllMain, the class factory, the four entry points and the registry
// keys the class and its ProgIDs need (the type library registers its own).
#include "composition/windows/Module.h"

#include <atomic>
#include <string>
#include <vector>

#include "composition/windows/ComPtr.h"
#include "composition/windows/Ver2Control.h"
#include "composition/windows/Ver2Identity.h"
#include "platform/win32/Win32Toolkit.h"

namespace ver2 {

namespace {

// Set when the process attaches the library; modulePath, the window class and the type library all
// depend on it.
HINSTANCE g_instance = nullptr;
// Counts controls, enumerators, references on the factory and LockServer locks together. Atomic,
// as the count belongs to the library and not to one apartment.
std::atomic<long> g_locks{0};

// Creates controls for COM. It has no state, so the one static instance serves each request for
// the class object.
class ClassFactory : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is static: its references keep the library loaded as locks do.
    ULONG STDMETHODCALLTYPE AddRef() override {
        lockModule();
        // A fixed number, as there is no count to report; callers may use it for diagnostics only.
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        unlockModule();
        // Never 0, because the static factory is not destroyed by its last release.
        return 1;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        return createVer2Control(outer, riid, out);
    }
    // Each lock needs its matching unlock, or the library can never be unloaded.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            lockModule();
        else
            unlockModule();
        return S_OK;
    }
};

ClassFactory g_factory;

// One key below HKEY_CLASSES_ROOT with its values; an empty value name is the default value.
struct Value {
    // Only the pointer is kept; classKeys passes string literals, which live as long as the
    // module.
    const wchar_t* name;
    std::wstring data;
};
struct Key {
    std::wstring path;
    std::vector<Value> values;
};

// Shared by the writing and the removing side, so both work on the same path.
std::wstring clsidKey() {
    return std::wstring(L"CLSID\\") + kClsidText;
}

// Parents stand before their subkeys. Keys with an empty value list, such as Control and
// Programmable, are markers: their presence is the information.
std::vector<Key> classKeys() {
    const std::wstring c = clsidKey();
    // OLEMISC of the control: set the site first, activate when visible, inside-out, no links
    // inside, recompose on resize.
    const DWORD misc = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
                       OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
    // MiscStatus\1 holds the flags for aspect 1, DVASPECT_CONTENT, as decimal text: 131473 for the
    // five flags above. They must stay equal to kMiscStatus in the control, because a container
    // may read either place.
    return {
        {c, {{L"", kUserType}}},
        {c + L"\\InprocServer32", {{L"", modulePath()}, {L"ThreadingModel", L"Apartment"}}},
        {c + L"\\ProgID", {{L"", kProgIdVersioned}}},
        {c + L"\\VersionIndependentProgID", {{L"", kProgId}}},
        {c + L"\\TypeLib", {{L"", kLibidText}}},
        {c + L"\\Version", {{L"", L"2.0"}}},
        {c + L"\\Control", {}},
        {c + L"\\Programmable", {}},
        {c + L"\\MiscStatus", {{L"", L"0"}}},
        {c + L"\\MiscStatus\\1", {{L"", std::to_wstring(misc)}}},
        {kProgId, {{L"", kUserType}}},
        {std::wstring(kProgId) + L"\\CLSID", {{L"", kClsidText}}},
        {std::wstring(kProgId) + L"\\CurVer", {{L"", kProgIdVersioned}}},
        {kProgIdVersioned, {{L"", kUserType}}},
        {std::wstring(kProgIdVersioned) + L"\\CLSID", {{L"", kClsidText}}},
    };
}

// Creates the key or opens an existing one, whose values are then overwritten. The first value
// that fails ends the loop, but the handle is still closed; ERROR_SUCCESS converts to S_OK.
HRESULT writeKey(const Key& k) {
    HKEY h = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, k.path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &h, nullptr);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    for (const Value& v : k.values) {
        // The size is in bytes and includes the terminating null: "2.0" is stored as 4 characters,
        // 8 bytes.
        rc = RegSetValueExW(h, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.data.c_str()),
                            static_cast<DWORD>((v.data.size() + 1) * sizeof(wchar_t)));
        if (rc != ERROR_SUCCESS) break;
    }
    RegCloseKey(h);
    return HRESULT_FROM_WIN32(rc);
}

// Whether the class is registered in the other architecture's view of the registry (the 32-bit
// one of a 64-bit library, the 64-bit one of a 32-bit library). The class keys are kept apart
// per view, the ProgIDs are one for both; on 32-bit Windows there is no other view and the
// flag reaches the same keys.
bool registeredInOtherView() {
    const REGSAM other = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    const std::wstring key = L"Software\\Classes\\" + clsidKey() + L"\\InprocServer32";
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | other, &h) == ERROR_SUCCESS) {
            RegCloseKey(h);
            return true;
        }
    }
    return false;
}

// Removes the class's keys, and the ProgIDs' unless the other architecture's control still
// answers to them; a key that is not there is no failure.
HRESULT removeClassKeys() {
    HRESULT result = S_OK;
    const auto remove = [&result](const std::wstring& root) {
        const LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, root.c_str());
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = HRESULT_FROM_WIN32(rc);
        if (rc == ERROR_SUCCESS) RegDeleteKeyW(HKEY_CLASSES_ROOT, root.c_str());
    };
    remove(clsidKey());
    if (!registeredInOtherView()) {
        remove(kProgId);
        remove(kProgIdVersioned);
    }
    return result;
}

SYSKIND thisSysKind() {
    return sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
}

}  // namespace

HINSTANCE moduleInstance() {
    return g_instance;
}

std::wstring modulePath() {
    // A full buffer means the path was cut, as the returned length excludes the null only when
    // everything fitted. The buffer then doubles, 260 to 520 to 1040, until the length is below
    // its size.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(g_instance, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void lockModule() {
    ++g_locks;
}
void unlockModule() {
    --g_locks;
}
long moduleLocks() {
    return g_locks.load();
}

ITypeLib* typeLibrary(HRESULT* hr) {
    // Loaded once per process from the library's own resource TYPELIB 1 and kept.
    static ITypeLib* lib = nullptr;
    // Keeps the result of the last load for later callers. Only a success is final: while lib is
    // null, each call tries again.
    static HRESULT loaded = E_FAIL;
    // REGKIND_NONE loads without touching the registry; registering is left to DllRegisterServer.
    if (!lib) loaded = LoadTypeLibEx(modulePath().c_str(), REGKIND_NONE, &lib);
    if (hr) *hr = loaded;
    // The caller gets a reference of its own; the one from loading stays with the static pointer.
    if (lib) lib->AddRef();
    return lib;
}

// First hr carries the result of loading the library, then that of the lookup, so a null return
// comes with the error of the step that failed. The library reference is dropped on return, the
// type information's passes to the caller.
ITypeInfo* typeInfoOf(REFGUID guid, HRESULT* hr) {
    ComPtr<ITypeLib> lib(typeLibrary(hr));
    if (!lib) return nullptr;
    ITypeInfo* info = nullptr;
    const HRESULT got = lib->GetTypeInfoOfGuid(guid, &info);
    if (hr) *hr = got;
    return SUCCEEDED(got) ? info : nullptr;
}

}  // namespace ver2

using namespace ver2;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        // Nothing here is kept per thread, so the thread notifications can be switched off.
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded while the process goes on: the element class must not outlive its code.
        UnregisterClassW(Win32Toolkit::kElementClass, instance);
    }
    return TRUE;
}

// Knows a single class and answers with the static factory; the reference handed out counts as a
// module lock.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != kClsidVer2) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return moduleLocks() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    // The class keys come first, then the type library. A failure at either stage removes the
    // class keys again, so no class stays registered without its library.
    for (const Key& k : classKeys()) {
        const HRESULT hr = writeKey(k);
        if (FAILED(hr)) {
            removeClassKeys();
            return SELFREG_E_CLASS;
        }
    }
    HRESULT hr = S_OK;
    ComPtr<ITypeLib> lib(typeLibrary(&hr));
    if (!lib) {
        removeClassKeys();
        return SELFREG_E_TYPELIB;
    }
    // A writable copy, because RegisterTypeLib takes its path as a non-const string.
    std::wstring path = modulePath();
    hr = RegisterTypeLib(lib.get(), path.data(), nullptr);
    if (FAILED(hr)) {
        removeClassKeys();
        return SELFREG_E_TYPELIB;
    }
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    // Both removals run before either result is judged, so trouble with the class keys does not
    // leave the type library registered.
    const HRESULT classes = removeClassKeys();
    const HRESULT lib =
        UnRegisterTypeLib(kLibidVer2, kLibMajor, kLibMinor, LANG_NEUTRAL, thisSysKind());
    if (FAILED(classes)) return SELFREG_E_CLASS;
    // A library that was not registered is no failure of unregistering.
    if (FAILED(lib) && lib != TYPE_E_REGISTRYACCESS && lib != TYPE_E_LIBNOTREGISTERED &&
        lib != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return SELFREG_E_TYPELIB;
    return S_OK;
}
