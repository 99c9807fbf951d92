// SPDX-License-Identifier: Apache-2.0
// The file-system scripting object through COM, late-bound by name: the object is created
// from its class name, and GetFile and DateLastModified are looked up by name and invoked
// through IDispatch, as a script would.
#include <utility>

#include "platform/Failure.h"
#include "platform/windows/Wide.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WindowsServices.h"

namespace ver2 {

namespace {

// An owned IDispatch reference.
class Dispatch {
  public:
    explicit Dispatch(IDispatch* p = nullptr) : p_(p) {}
    Dispatch(Dispatch&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;
    ~Dispatch() {
        if (p_) p_->Release();
    }
    IDispatch* get() const { return p_; }

  private:
    IDispatch* p_;
};

struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

struct Bstr {
    BSTR s;
    explicit Bstr(const std::wstring& w)
        : s(SysAllocStringLen(w.data(), static_cast<UINT>(w.size()))) {}
    ~Bstr() { SysFreeString(s); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
};

// The failure of a call. An error the object raises in the runtime's numbering
// (FACILITY_CONTROL: 53 "File not found", 76 "Path not found", ...) keeps its number; any
// other failure is an access error.
[[noreturn]] void raiseCall(HRESULT hr, const EXCEPINFO& info) {
    const HRESULT code = hr == DISP_E_EXCEPTION ? info.scode : hr;
    if (info.bstrSource) SysFreeString(info.bstrSource);
    if (info.bstrDescription) SysFreeString(info.bstrDescription);
    if (info.bstrHelpFile) SysFreeString(info.bstrHelpFile);
    if (code == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) raiseFileNotFound("Scripting");
    if (code == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        raise(err::PathNotFound, "Path not found", "Scripting");
    if (HRESULT_FACILITY(code) == FACILITY_CONTROL) {
        const int32_t number = HRESULT_CODE(code);
        switch (number) {
            case err::FileNotFound:
                raise(number, "File not found", "Scripting");
            case err::PathNotFound:
                raise(number, "Path not found", "Scripting");
            case 70:
                raise(number, "Permission denied", "Scripting");
            default:
                raise(number, "Path/File access error", "Scripting");
        }
    }
    raise(err::PathFileAccess, "Path/File access error", "Scripting");
}

// Invokes a member by name: a method with one string argument, or a property get.
void invoke(IDispatch* object, const wchar_t* name, WORD flags, const std::wstring* argument,
            VARIANT& result) {
    DISPID id;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        raise(err::NotSupported, "Object doesn't support this property or method", "Scripting");
    VARIANT arg;
    VariantInit(&arg);
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    std::unique_ptr<Bstr> text;
    if (argument) {
        text = std::make_unique<Bstr>(*argument);
        arg.vt = VT_BSTR;
        arg.bstrVal = text->s;
        params.rgvarg = &arg;
        params.cArgs = 1;
    }
    EXCEPINFO info{};
    UINT badArg = 0;
    // The object may take its failure from the thread's last error without setting it (Wine's
    // GetFile of a directory does): it must not find one that an earlier call left behind.
    SetLastError(ERROR_SUCCESS);
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &info, &badArg);
    if (FAILED(hr)) raiseCall(hr, info);
}

class WindowsScriptFile : public ScriptFile {
  public:
    explicit WindowsScriptFile(Dispatch file) : file_(std::move(file)) {}
    // Asked of the object at each call, so a write after the lookup is seen. The object gives
    // local time; the panel's clock is UTC.
    DateTime dateLastModified() override {
        Variant result;
        invoke(file_.get(), L"DateLastModified", DISPATCH_PROPERTYGET, nullptr, result.v);
        if (FAILED(VariantChangeType(&result.v, &result.v, 0, VT_DATE)))
            raise(err::PathFileAccess, "Path/File access error", "Scripting");
        SYSTEMTIME local, utc;
        FILETIME ft;
        if (!VariantTimeToSystemTime(result.v.date, &local) ||
            !TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
            !SystemTimeToFileTime(&utc, &ft))
            raise(err::PathFileAccess, "Path/File access error", "Scripting");
        return fromFileTime((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
    }

  private:
    Dispatch file_;
};

class WindowsFileSystemObject : public FileSystemObject {
  public:
    explicit WindowsFileSystemObject(Dispatch fso) : fso_(std::move(fso)) {}
    std::unique_ptr<ScriptFile> getFile(const std::string& path) override {
        Variant result;
        const std::wstring wpath = widen(path);
        invoke(fso_.get(), L"GetFile", DISPATCH_METHOD, &wpath, result.v);
        if (result.v.vt != VT_DISPATCH || !result.v.pdispVal) raiseFileNotFound("Scripting");
        result.v.pdispVal->AddRef();
        return std::make_unique<WindowsScriptFile>(Dispatch(result.v.pdispVal));
    }

  private:
    Dispatch fso_;
};

}  // namespace

ComApartment::ComApartment()
    : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    if (entered_) CoUninitialize();
}

WindowsScripting::~WindowsScripting() {
    if (factory_) factory_->Release();
}

// The class is looked up once per thread (name to class id, class id to the class object);
// each call then creates a new object from it, as CoCreateInstance would. The class object
// belongs to the apartment it was obtained in: on another thread it is looked up anew.
std::unique_ptr<FileSystemObject> WindowsScripting::createObject(const std::string& progId) {
    // The calling thread's apartment is its owner's: a control is a guest in its host's
    // thread and never enters or leaves one (a program enters its own at start). Outside any
    // apartment the object cannot be created.
    if (!factory_ || factoryThread_ != GetCurrentThreadId() || factoryProgId_ != progId) {
        if (factory_) std::exchange(factory_, nullptr)->Release();
        CLSID clsid;
        void* found = nullptr;
        if (SUCCEEDED(CLSIDFromProgID(widen(progId).c_str(), &clsid)) &&
            SUCCEEDED(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, nullptr,
                                       IID_IClassFactory, &found)) &&
            found) {
            factory_ = static_cast<IClassFactory*>(found);
            factoryThread_ = GetCurrentThreadId();
            factoryProgId_ = progId;
        }
    }
    IDispatch* object = nullptr;
    if (!factory_ ||
        FAILED(
            factory_->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object))) ||
        !object)
        raise(err::CannotCreateObject, "ActiveX component can't create object", "Scripting");
    return std::make_unique<WindowsFileSystemObject>(Dispatch(object));
}

}  // namespace ver2
