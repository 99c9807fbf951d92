// SPDX-License-Identifier: Apache-2.0
// A C++ host of the registered control: creates it by ProgID through COM as any host does and
// calls it only through IDispatch::Invoke with raw dispatch ids, and reads its type
// information. Runs after regsvr32 registered bin/ver2.dll (tests/windows/control.sh).
#include <gtest/gtest.h>
#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

// An entry point of the loaded library (through void*, as GetProcAddress's type is not its).
EntryPoint entryPoint(HMODULE dll, const char* name) {
    // A name the library does not export gives null, so callers assert on the result before they
    // call it.
    return reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// The expected ids are written out here, independent of the library's own definitions, so a
// changed id fails the tests. This one is the class, which the ProgID, GetClassID and the coclass
// description must all agree on.
const CLSID kClsid = {0x3ae04e64, 0x11cf, 0x4846, {0x8b, 0xfa, 0x35, 0x74, 0x77, 0xce, 0x2d, 0x54}};
// The type library that contains the interface's description.
const GUID kLibid = {0xf2471d0f, 0x4937, 0x4374, {0xa0, 0x36, 0x66, 0xe0, 0xef, 0xde, 0x41, 0x1d}};
// The default dispatch interface, through which the properties are called.
const IID kIid = {0x0ab335ed, 0xc729, 0x48b2, {0x89, 0xfc, 0x3e, 0x1a, 0xd0, 0xb0, 0x6a, 0x2a}};
// The source interface: the only id for which the control is expected to offer a connection point.
const IID kDiid = {0x84cd6f1c, 0x695a, 0x405f, {0xbd, 0xff, 0x41, 0xa9, 0x93, 0xcd, 0xd1, 0xd7}};

// Hosts that bound early call by these numbers without asking for names, so they are part of the
// interface and must not be renumbered.
constexpr DISPID kDatenLesen = 0x68030000, kBildShow = 0x68030001, kBildInit = 0x68030002,
                 kVerzeichnis = 0x68030003, kTemp = 0x68030004;

// Owns one COM reference and gives it back at the end of the scope. It cannot be copied, because a
// copy without AddRef would release the same reference twice.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    // Clears the pointer after the release, so calling it again, as the destructor does after
    // TearDown, has no effect.
    void reset() {
        if (p) p->Release();
        p = nullptr;
    }
    T* operator->() const { return p; }
    // For calls that return an already counted pointer. Use it only on an empty Ref: a pointer
    // still held would be overwritten without its Release.
    void** out() { return reinterpret_cast<void**>(&p); }
};

// For results the caller has to free: VariantClear releases a returned string or object whatever
// type came back, even when an expectation fails before the end of the test. Values passed in are
// plain VARIANTs, whose strings the tests free themselves.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// Gives each test its own apartment and a newly created control, found through the registry. The
// class must therefore be registered before the run and still be registered after each test.
class ControlHost : public ::testing::Test {
  protected:
    void SetUp() override {
        // S_FALSE, for a thread that is already initialised, counts as success too and also has to
        // be balanced by CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        CLSID clsid;
        ASSERT_EQ(CLSIDFromProgID(L"Ver2.Ver2", &clsid), S_OK);
        ASSERT_TRUE(IsEqualCLSID(clsid, kClsid));
        // Asks for IDispatch straight away; the tests get the other interfaces from it by
        // QueryInterface.
        ASSERT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control.out()),
            S_OK);
    }
    void TearDown() override {
        // The control has to go before COM is shut down for the thread. Left to the destructor of
        // the Ref, its Release would come after CoUninitialize.
        control.reset();
        CoUninitialize();
    }

    // The value stays the caller's: a string in it must be freed by the caller after the call. The
    // flags can be changed to try kinds of call that the control must refuse.
    HRESULT put(DISPID id, VARIANT value, WORD flags = DISPATCH_PROPERTYPUT) {
        // Automation requires the new value of a property put to be a named argument with this
        // special id; a put without it is one of the error cases below.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p{&value, &named, 1, 1};
        UINT argErr = 99;
        return control->Invoke(id, IID_NULL, 0, flags, &p, nullptr, nullptr, &argErr);
    }
    // The result belongs to the caller, which is why the callers pass the VARIANT of a Var.
    HRESULT get(DISPID id, VARIANT* result, WORD flags = DISPATCH_PROPERTYGET) {
        DISPPARAMS p{nullptr, nullptr, 0, 0};
        return control->Invoke(id, IID_NULL, 0, flags, &p, result, nullptr, nullptr);
    }
    // Takes the length from the BSTR and not from the first NUL, so texts with embedded NULs can
    // be compared whole. A result of another type has already failed the expectation and yields
    // "?" so that bstrVal is not read.
    std::wstring getText(DISPID id) {
        Var r;
        EXPECT_EQ(get(id, &r.v), S_OK);
        EXPECT_EQ(r.v.vt, VT_BSTR);
        return r.v.vt == VT_BSTR ? std::wstring(r.v.bstrVal, SysStringLen(r.v.bstrVal)) : L"?";
    }
    // No conversion here: the result has to arrive as VT_I2, not as some wider number that happens
    // to have the same value.
    short getShort(DISPID id) {
        Var r;
        EXPECT_EQ(get(id, &r.v), S_OK);
        EXPECT_EQ(r.v.vt, VT_I2);
        return r.v.iVal;
    }
    // Compares with VARIANT_FALSE, since any other value means true.
    bool getBool(DISPID id) {
        Var r;
        EXPECT_EQ(get(id, &r.v), S_OK);
        EXPECT_EQ(r.v.vt, VT_BOOL);
        return r.v.boolVal != VARIANT_FALSE;
    }
    // A 32-bit value, needed to offer Temp numbers such as 40000 that a 16-bit VARIANT could not
    // hold.
    static VARIANT i4(LONG n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = n;
        return v;
    }
    static VARIANT i2(SHORT n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I2;
        v.iVal = n;
        return v;
    }
    // VARIANT_TRUE is -1, with all bits set, so a C++ bool must be translated and not simply
    // stored.
    static VARIANT boolean(bool b) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    // Enough for VT_NULL and VT_EMPTY, which carry no data besides their type. Other types would
    // need their value filled in.
    static VARIANT ofType(VARTYPE t) {
        VARIANT v;
        VariantInit(&v);
        v.vt = t;
        return v;
    }

    Ref<IDispatch> control;
};

// Reads each readable property before anything is set; DatenLesen is left out because it has no
// getter.
TEST_F(ControlHost, AFreshControlReadsBackFalseFalseEmptyAndZero) {
    EXPECT_FALSE(getBool(kBildInit));
    EXPECT_FALSE(getBool(kBildShow));
    EXPECT_EQ(getText(kVerzeichnis), L"");
    EXPECT_EQ(getShort(kTemp), 0);
}

TEST_F(ControlHost, ThePropertiesReadBackWhatWasSetByRawDispatchIds) {
    BSTR dir = SysAllocString(L"C:\\Nirgendwo\\");
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = dir;
    EXPECT_EQ(put(kVerzeichnis, text), S_OK);
    // Freed right after the put, while the text is read back further down: the control has to keep
    // a copy of its own and not the pointer.
    SysFreeString(dir);
    EXPECT_EQ(put(kTemp, i2(-3)), S_OK);
    // Initialising with False runs the initialisation and reads back False.
    EXPECT_EQ(put(kBildInit, boolean(false)), S_OK);
    EXPECT_EQ(put(kBildShow, boolean(true)), S_OK);
    // With no getter, the result of the call is all that can be checked for this property.
    EXPECT_EQ(put(kDatenLesen, boolean(false)), S_OK);
    EXPECT_EQ(getText(kVerzeichnis), L"C:\\Nirgendwo\\");
    EXPECT_EQ(getShort(kTemp), -3);
    EXPECT_FALSE(getBool(kBildInit));
    EXPECT_TRUE(getBool(kBildShow));
    // Script hosts read a property as a method call with the get flag.
    Var r;
    EXPECT_EQ(get(kTemp, &r.v, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(r.v.iVal, -3);
}

TEST_F(ControlHost, CallsOutsideTheInterfaceGetTheStandardAutomationErrors) {
    Var r;
    EXPECT_EQ(get(kDatenLesen, &r.v), DISP_E_MEMBERNOTFOUND);  // set only
    EXPECT_EQ(get(0x68030005, &r.v), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(put(0x12345, i2(1)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(put(kTemp, i2(1), DISPATCH_PROPERTYPUTREF), DISP_E_MEMBERNOTFOUND);
    // A put with two arguments, a get with one.
    VARIANT two[2] = {i2(1), i2(2)};
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p2{two, &named, 2, 1};
    EXPECT_EQ(
        control->Invoke(kTemp, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p2, nullptr, nullptr, nullptr),
        DISP_E_BADPARAMCOUNT);
    DISPPARAMS p1{two, nullptr, 1, 0};
    EXPECT_EQ(
        control->Invoke(kTemp, IID_NULL, 0, DISPATCH_PROPERTYGET, &p1, &r.v, nullptr, nullptr),
        DISP_E_BADPARAMCOUNT);
    // A put without its named argument.
    DISPPARAMS unnamed{two, nullptr, 1, 0};
    EXPECT_EQ(control->Invoke(kTemp, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr,
                              nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(
        control->Invoke(kTemp, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &p1, &r.v, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
    // A broken caller: one argument announced, none given.
    for (const DISPID id : {kTemp, kDatenLesen, kVerzeichnis}) {
        DISPPARAMS none{nullptr, &named, 1, 1};
        EXPECT_EQ(control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr,
                                  nullptr),
                  E_INVALIDARG)
            << std::hex << id;
    }
    EXPECT_EQ(getShort(kTemp), 0);  // nothing of that reached the control
}

// One value offered to one property with the result expected for it; despite the name, some rows
// expect success.
struct BadValue {
    const char* what;
    DISPID id;
    // Builds the value when the case runs. A plain function pointer is enough because the lambdas
    // in the table capture nothing.
    VARIANT (*make)();
    HRESULT expected;
};

TEST_F(ControlHost, ValuesAreConvertedAsAutomationDoesAndRefusedCleanly) {
    // Temp holds 16 bits, so 40000 and -40000 lie outside -32768 to 32767 and overflow. Null has
    // no conversion to any of these types, whereas Empty converts to 0, False or the empty text
    // and is accepted.
    const BadValue cases[] = {
        {"Temp = 40000", kTemp, [] { return i4(40000); }, DISP_E_OVERFLOW},
        {"Temp = -40000", kTemp, [] { return i4(-40000); }, DISP_E_OVERFLOW},
        {"Temp = Null", kTemp, [] { return ofType(VT_NULL); }, DISP_E_TYPEMISMATCH},
        {"BildShow = Null", kBildShow, [] { return ofType(VT_NULL); }, DISP_E_TYPEMISMATCH},
        {"BildInit = Null", kBildInit, [] { return ofType(VT_NULL); }, DISP_E_TYPEMISMATCH},
        {"DatenLesen = Null", kDatenLesen, [] { return ofType(VT_NULL); }, DISP_E_TYPEMISMATCH},
        {"Verzeichnis = Null", kVerzeichnis, [] { return ofType(VT_NULL); }, DISP_E_TYPEMISMATCH},
        {"Temp = Empty", kTemp, [] { return ofType(VT_EMPTY); }, S_OK},
        {"BildShow = Empty", kBildShow, [] { return ofType(VT_EMPTY); }, S_OK},
        {"Verzeichnis = Empty", kVerzeichnis, [] { return ofType(VT_EMPTY); }, S_OK},
    };
    for (const BadValue& c : cases) EXPECT_EQ(put(c.id, c.make()), c.expected) << c.what;
    // Holds for both groups: a refused value leaves the initial 0, and Empty converts to that same
    // 0.
    EXPECT_EQ(getShort(kTemp), 0);
    EXPECT_EQ(getText(kVerzeichnis), L"");

    // Texts that are numbers convert; others do not.
    VARIANT t;
    VariantInit(&t);
    t.vt = VT_BSTR;
    t.bstrVal = SysAllocString(L"12");
    EXPECT_EQ(put(kTemp, t), S_OK);
    // The text arrives as a number, not as characters. The 12 also marks the state that the
    // refused values after it must leave alone.
    EXPECT_EQ(getShort(kTemp), 12);
    SysFreeString(t.bstrVal);
    t.bstrVal = SysAllocString(L"zwölf");
    EXPECT_EQ(put(kTemp, t), DISP_E_TYPEMISMATCH);
    SysFreeString(t.bstrVal);

    // An object without a default value cannot become a number; the control as its own
    // argument is one.
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_DISPATCH;
    // Borrowed without AddRef, so this VARIANT must not be cleared: VariantClear would release a
    // reference that belongs to the fixture.
    object.pdispVal = control.p;
    // Only failure is required; which error comes back is left open.
    EXPECT_TRUE(FAILED(put(kTemp, object)));
    EXPECT_EQ(getShort(kTemp), 12);
    // A value by reference is followed.
    SHORT seven = 7;
    VARIANT byRef;
    VariantInit(&byRef);
    // The VARIANT holds the address of `seven`, not the value, so the variable has to live until
    // the call returns.
    byRef.vt = VT_I2 | VT_BYREF;
    byRef.piVal = &seven;
    EXPECT_EQ(put(kTemp, byRef), S_OK);
    EXPECT_EQ(getShort(kTemp), 7);
}

// Texts and objects handed to every property: the text property takes any text, the others
// refuse what is no number or Boolean with the automation error, and nothing reaches the panel.
TEST_F(ControlHost, EveryPropertyRefusesTextsAndObjectsItCannotTake) {
    // Automation reads a text to convert up to its first NUL: "x\0 1" is "x".
    const std::wstring texts[] = {L"", std::wstring(32000, L'9'), std::wstring(L"x\0 1", 4)};
    // Each id meets each text. The 32000 nines are all digits but far outside a 16-bit number, so
    // overflow is accepted beside type mismatch; the empty text must be refused by everything but
    // Verzeichnis.
    const DISPID ids[] = {kDatenLesen, kBildShow, kBildInit, kVerzeichnis, kTemp};
    for (const DISPID id : ids) {
        for (const std::wstring& s : texts) {
            VARIANT t;
            VariantInit(&t);
            t.vt = VT_BSTR;
            // The explicit length carries the NUL along. SysAllocString would stop there and the
            // third case would lose its last two characters.
            t.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
            const HRESULT hr = put(id, t);
            SysFreeString(t.bstrVal);
            if (id == kVerzeichnis)
                EXPECT_EQ(hr, S_OK) << s.size() << " characters";
            else
                EXPECT_TRUE(hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW)
                    << std::hex << id << ": " << s.size() << " characters, " << hr;
        }
        VARIANT object;
        VariantInit(&object);
        object.vt = VT_UNKNOWN;
        object.punkVal = control.p;
        // An object offered as plain IUnknown is refused by the text property too, so this check
        // needs no exception for Verzeichnis.
        EXPECT_TRUE(FAILED(put(id, object))) << std::hex << id;
    }
    // DatenLesen cannot be read back, so the readable numeric and Boolean properties show that
    // their initial values survived all the refused calls.
    EXPECT_EQ(getShort(kTemp), 0);
    EXPECT_FALSE(getBool(kBildInit));
    EXPECT_FALSE(getBool(kBildShow));
}

TEST_F(ControlHost, TextsKeepTheirLengthWithEmbeddedNulsAndAt32000Characters) {
    // The third text needs its length of 7 (C, colon, backslash, a, NUL, b, backslash); built from
    // the literal alone it would end after the "a".
    const std::wstring cases[] = {L"", std::wstring(32000, L'x'), std::wstring(L"C:\\a\0b\\", 7),
                                  L"C:\\Prüfstand\\Ω\\"};
    for (const std::wstring& s : cases) {
        VARIANT t;
        VariantInit(&t);
        t.vt = VT_BSTR;
        t.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        EXPECT_EQ(put(kVerzeichnis, t), S_OK);
        SysFreeString(t.bstrVal);
        // Compares length and content, so a text cut at its NUL or at some buffer size fails.
        EXPECT_EQ(getText(kVerzeichnis), s) << s.size() << " characters";
        // Initialisation, background and refresh on such a base report and go on.
        EXPECT_EQ(put(kBildInit, boolean(true)), S_OK);
        EXPECT_EQ(put(kBildShow, boolean(true)), S_OK);
        EXPECT_EQ(put(kDatenLesen, boolean(true)), S_OK);
    }
}

TEST_F(ControlHost, NamesResolveToTheDispatchIdsWithoutRegardToCase) {
    const std::pair<const wchar_t*, DISPID> names[] = {
        {L"DatenLesen", kDatenLesen},   {L"BildShow", kBildShow}, {L"BildInit", kBildInit},
        {L"Verzeichnis", kVerzeichnis}, {L"Temp", kTemp},         {L"datenlesen", kDatenLesen},
        {L"VERZEICHNIS", kVerzeichnis},
    };
    for (const auto& [name, id] : names) {
        // GetIDsOfNames takes its names through a non-const pointer although they are input only,
        // hence the cast.
        LPOLESTR n = const_cast<LPOLESTR>(name);
        DISPID got = 0;
        EXPECT_EQ(control->GetIDsOfNames(IID_NULL, &n, 1, 0, &got), S_OK) << name;
        EXPECT_EQ(got, id) << name;
    }
    // No member has this name. It has to give an error and not the id of something similar.
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Refresh");
    DISPID got = 0;
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &got), DISP_E_UNKNOWNNAME);
}

TEST_F(ControlHost, TheTypeInformationHoldsExactlyTheFivePropertiesAndAnEmptySource) {
    UINT count = 0;
    ASSERT_EQ(control->GetTypeInfoCount(&count), S_OK);
    // For IDispatch the count is 0 or 1, and 1 says that GetTypeInfo has something to give.
    ASSERT_EQ(count, 1u);
    Ref<ITypeInfo> info;
    ASSERT_EQ(control->GetTypeInfo(0, 0, reinterpret_cast<ITypeInfo**>(info.out())), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, kIid));
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // The properties are described as get and put functions, not as variables. The walk over the
    // functions below therefore sees the whole interface.
    EXPECT_EQ(attr->cVars, 0);
    // name, id, kind -> type of the value (the result of a get, the argument of a put)
    std::set<std::tuple<std::wstring, DISPID, INVOKEKIND, VARTYPE>> seen;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
        BSTR name = nullptr;
        info->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr);
        // A getter's type is that of its result, a setter's that of its single parameter. Any
        // other shape is recorded as VT_ILLEGAL, which matches no expected entry and so fails the
        // comparison.
        const VARTYPE t = f->invkind == INVOKE_PROPERTYGET ? f->elemdescFunc.tdesc.vt
                          : f->cParams == 1                ? f->lprgelemdescParam[0].tdesc.vt
                                                           : static_cast<VARTYPE>(VT_ILLEGAL);
        if (f->invkind == INVOKE_PROPERTYGET) {
            EXPECT_EQ(f->cParams, 0);
        }
        // Only the five properties: IDispatch's own members are not part of it.
        if (f->memid >= 0x68030000) seen.insert({name ? name : L"", f->memid, f->invkind, t});
        // The members inherited from IUnknown and IDispatch are numbered from 0x60000000 and would
        // fall below this limit.
        EXPECT_GE(static_cast<unsigned long>(f->memid), 0x68030000ul) << (name ? name : L"");
        // The name was handed over to this caller. The set holds its own copy as a wstring, so the
        // BSTR can go at once.
        SysFreeString(name);
        info->ReleaseFuncDesc(f);
    }
    // Only after the loop, which still reads cFuncs. The same variable takes the attributes of
    // other type descriptions later, each released through the object it came from.
    info->ReleaseTypeAttr(attr);
    // Nine entries: a get and a put for four properties and only a put for DatenLesen. Comparing
    // whole sets finds a missing accessor, an extra one and a changed type alike.
    const std::set<std::tuple<std::wstring, DISPID, INVOKEKIND, VARTYPE>> expected = {
        {L"DatenLesen", kDatenLesen, INVOKE_PROPERTYPUT, VT_BOOL},
        {L"BildShow", kBildShow, INVOKE_PROPERTYGET, VT_BOOL},
        {L"BildShow", kBildShow, INVOKE_PROPERTYPUT, VT_BOOL},
        {L"BildInit", kBildInit, INVOKE_PROPERTYGET, VT_BOOL},
        {L"BildInit", kBildInit, INVOKE_PROPERTYPUT, VT_BOOL},
        {L"Verzeichnis", kVerzeichnis, INVOKE_PROPERTYGET, VT_BSTR},
        {L"Verzeichnis", kVerzeichnis, INVOKE_PROPERTYPUT, VT_BSTR},
        {L"Temp", kTemp, INVOKE_PROPERTYGET, VT_I2},
        {L"Temp", kTemp, INVOKE_PROPERTYPUT, VT_I2},
    };
    EXPECT_EQ(seen, expected);

    // The library: its id and version.
    Ref<ITypeLib> lib;
    UINT index = 0;
    // Reached from the interface's description, so this is the library the control really uses and
    // not whichever one the registry names.
    ASSERT_EQ(info->GetContainingTypeLib(reinterpret_cast<ITypeLib**>(lib.out()), &index), S_OK);
    TLIBATTR* la = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
    EXPECT_TRUE(IsEqualGUID(la->guid, kLibid));
    EXPECT_EQ(la->wMajorVerNum, 2);
    EXPECT_EQ(la->wMinorVerNum, 0);
    lib->ReleaseTLibAttr(la);

    // The class: _Ver2 by default and the empty __Ver2 as its default source.
    Ref<IProvideClassInfo2> pci;
    ASSERT_EQ(control->QueryInterface(IID_IProvideClassInfo2, pci.out()), S_OK);
    GUID source{};
    // The same id has to appear further down as the default source in the class description; the
    // two answers must not drift apart.
    EXPECT_EQ(pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_TRUE(IsEqualGUID(source, kDiid));
    Ref<ITypeInfo> cls;
    ASSERT_EQ(pci->GetClassInfo(reinterpret_cast<ITypeInfo**>(cls.out())), S_OK);
    ASSERT_EQ(cls->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, kClsid));
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // Copied out first, because the attributes are released on the next line and the variable is
    // reused inside the loop.
    const UINT impls = attr->cImplTypes;
    cls->ReleaseTypeAttr(attr);
    ASSERT_EQ(impls, 2u);
    // Keyed by the exact flag combination. If one of the two expected combinations is absent, the
    // lookup after the loop creates an empty GUID and the comparison fails.
    std::map<int, GUID> byFlags;
    for (UINT i = 0; i < impls; ++i) {
        INT flags = 0;
        HREFTYPE ref = 0;
        ASSERT_EQ(cls->GetImplTypeFlags(i, &flags), S_OK);
        ASSERT_EQ(cls->GetRefTypeOfImplType(i, &ref), S_OK);
        Ref<ITypeInfo> impl;
        ASSERT_EQ(cls->GetRefTypeInfo(ref, reinterpret_cast<ITypeInfo**>(impl.out())), S_OK);
        ASSERT_EQ(impl->GetTypeAttr(&attr), S_OK);
        byFlags[flags] = attr->guid;
        if (flags & IMPLTYPEFLAG_FSOURCE) {
            EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
            EXPECT_EQ(attr->cVars, 0);
            // A dispatch interface lists IDispatch's seven members at most, no events.
            for (UINT f = 0; f < attr->cFuncs; ++f) {
                FUNCDESC* fd = nullptr;
                ASSERT_EQ(impl->GetFuncDesc(f, &fd), S_OK);
                // The ids allowed here end just above 0x60020000, while the control's own members
                // start at 0x68030000; an event numbered like those would fail.
                EXPECT_LT(static_cast<unsigned long>(fd->memid), 0x60020000ul + 7ul);
                impl->ReleaseFuncDesc(fd);
            }
        }
        // Comes after the source check, which still reads cFuncs from these attributes.
        impl->ReleaseTypeAttr(attr);
    }
    EXPECT_TRUE(IsEqualGUID(byFlags[IMPLTYPEFLAG_FDEFAULT], kIid));
    EXPECT_TRUE(IsEqualGUID(byFlags[IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE], kDiid));
}

TEST_F(ControlHost, TheLibrarySaysItCannotUnloadWhileAControlLives) {
    // Finds the library that creating the control has loaded. This call adds no reference to the
    // module, so there is nothing to free.
    HMODULE dll = GetModuleHandleW(L"ver2.dll");
    ASSERT_NE(dll, nullptr);
    auto canUnload = entryPoint(dll, "DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    // S_FALSE means "still in use": COM unloads a library only on S_OK, and doing so earlier would
    // leave the control's code unmapped under its callers.
    EXPECT_EQ(canUnload(), S_FALSE);
    // Gives back the last reference, so the answer must change at once. TearDown finds the Ref
    // empty and has nothing left to release.
    control.reset();
    EXPECT_EQ(canUnload(), S_OK);
}

// The library names itself: a version resource with the product's version and the flag
// installers look for before they call DllRegisterServer.
TEST_F(ControlHost, TheLibraryCarriesAVersionResource) {
    HMODULE dll = GetModuleHandleW(L"ver2.dll");
    ASSERT_NE(dll, nullptr);
    wchar_t path[MAX_PATH];
    // Takes the path from the loaded module, so the resource examined is that of the very file the
    // registration points to.
    ASSERT_GT(GetModuleFileNameW(dll, path, MAX_PATH), 0u);
    DWORD handle = 0;
    // The size has to be asked first; 0 means that the file has no version resource.
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // The backslash alone selects the fixed block. The pointer returned leads into `data`, so the
    // buffer must outlive each use of it.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    // The upper half of this field is the major version, the same 2 that the type library states.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 2);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    // 040904B0 is the language and character set of the string table: US English, Unicode.
    // OLESelfRegister has no text, so what counts for it is that the key is found.
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"\\StringFileInfo\\040904B0\\OriginalFilename", L"ver2.dll"},
        {L"\\StringFileInfo\\040904B0\\ProductName", L"Ver2"},
        {L"\\StringFileInfo\\040904B0\\OLESelfRegister", L""},
    };
    for (const auto& [key, want] : strings) {
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&value), &len))
            << key;
        EXPECT_EQ(std::wstring(value), want) << key;
    }
}

TEST_F(ControlHost, AControlKeepsWorkingWhenTheClassIsUnregisteredUnderIt) {
    HMODULE dll = GetModuleHandleW(L"ver2.dll");
    ASSERT_NE(dll, nullptr);
    auto unregister = entryPoint(dll, "DllUnregisterServer");
    auto reregister = entryPoint(dll, "DllRegisterServer");
    ASSERT_NE(unregister, nullptr);
    ASSERT_NE(reregister, nullptr);
    // Changes the registration that the other tests need too, so it must be restored before the
    // end.
    ASSERT_EQ(unregister(), S_OK);
    CLSID clsid;
    // Proves that the entries are really gone; otherwise the calls that follow would show nothing.
    EXPECT_NE(CLSIDFromProgID(L"Ver2.Ver2", &clsid), S_OK);
    EXPECT_EQ(put(kTemp, i2(3)), S_OK);
    EXPECT_EQ(getShort(kTemp), 3);
    // The type information was loaded from the library's resource, not the registry.
    LPOLESTR n = const_cast<LPOLESTR>(L"Temp");
    DISPID id = 0;
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK);
    // Puts the registration back. The checks since the removal are EXPECTs, not ASSERTs, so a
    // failure among them cannot skip this line and leave later tests without the class.
    EXPECT_EQ(reregister(), S_OK);
    EXPECT_EQ(CLSIDFromProgID(L"Ver2.Ver2", &clsid), S_OK);
}

TEST_F(ControlHost, TheControlInterfacesOfAFormContainerAreThere) {
    const std::pair<const char*, IID> interfaces[] = {
        {"IOleObject", IID_IOleObject},
        {"IOleInPlaceObject", IID_IOleInPlaceObject},
        {"IOleInPlaceActiveObject", IID_IOleInPlaceActiveObject},
        {"IOleControl", IID_IOleControl},
        {"IViewObject2", IID_IViewObject2},
        {"IPersistStreamInit", IID_IPersistStreamInit},
        {"IPersistPropertyBag", IID_IPersistPropertyBag},
        {"IConnectionPointContainer", IID_IConnectionPointContainer},
        {"IProvideClassInfo2", IID_IProvideClassInfo2},
    };
    for (const auto& [name, iid] : interfaces) {
        Ref<IUnknown> u;
        EXPECT_EQ(control->QueryInterface(iid, u.out()), S_OK) << name;
    }

    Ref<IPersistStreamInit> persist;
    ASSERT_EQ(control->QueryInterface(IID_IPersistStreamInit, persist.out()), S_OK);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, kClsid));
    EXPECT_EQ(persist->InitNew(), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    Ref<IOleObject> ole;
    ASSERT_EQ(control->QueryInterface(IID_IOleObject, ole.out()), S_OK);
    // Verbs: a standard one the control lacks is not implemented; one of the container's own
    // (positive) is the primary verb (which needs a site here).
    const HRESULT primary = ole->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(ole->DoVerb(7, nullptr, nullptr, 0, nullptr, nullptr), primary);
    EXPECT_NE(primary, OLEOBJ_S_INVALIDVERB);
    EXPECT_EQ(ole->DoVerb(-99, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(ole->DoVerb(OLEIVERB_OPEN, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
    DWORD misc = 0;
    EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
    EXPECT_TRUE(misc & OLEMISC_SETCLIENTSITEFIRST);
    EXPECT_TRUE(misc & OLEMISC_ACTIVATEWHENVISIBLE);
    SIZEL extent{};
    EXPECT_EQ(ole->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    // The design size, 19200 x 11475 twips, in 0.01 mm.
    EXPECT_EQ(extent.cx, 33867);
    EXPECT_EQ(extent.cy, 20241);

    Ref<IConnectionPointContainer> cpc;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, cpc.out()), S_OK);
    Ref<IConnectionPoint> point;
    ASSERT_EQ(cpc->FindConnectionPoint(kDiid, reinterpret_cast<IConnectionPoint**>(point.out())),
              S_OK);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(IsEqualIID(iid, kDiid));
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(control.p, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    // A sink that takes neither the event interface nor IDispatch cannot be called.
    struct Mute : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
            *out = riid == IID_IUnknown ? this : nullptr;
            return *out ? S_OK : E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
    } mute;
    EXPECT_EQ(point->Advise(&mute, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    Ref<IConnectionPoint> other;
    EXPECT_EQ(
        cpc->FindConnectionPoint(IID_IDispatch, reinterpret_cast<IConnectionPoint**>(other.out())),
        CONNECT_E_NOCONNECTION);
    Ref<IEnumConnectionPoints> points;
    ASSERT_EQ(cpc->EnumConnectionPoints(reinterpret_cast<IEnumConnectionPoints**>(points.out())),
              S_OK);
    IConnectionPoint* got[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(points->Next(2, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    got[0]->Release();
}

// A property bag as a page's <param> list or a form file holds it: names to values.
class Bag : public IPropertyBag {
  public:
    ~Bag() {
        for (auto& [name, v] : values) VariantClear(&v);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        *out = riid == IID_IUnknown || riid == IID_IPropertyBag ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* v, IErrorLog*) override {
        const auto it = values.find(name);
        if (it == values.end()) return E_INVALIDARG;
        return VariantCopy(v, &it->second);
    }
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* v) override {
        VARIANT& slot = values[name];
        VariantClear(&slot);
        return VariantCopy(&slot, v);
    }
    void text(const wchar_t* name, const wchar_t* value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value);
        Write(name, &v);
        VariantClear(&v);
    }
    std::map<std::wstring, VARIANT> values;
};

// The four properties a designer sets go with the form and come back in a new control, through
// a stream and through a property bag; DatenLesen does not, and a property that still has a
// new control's value is not applied (no initialisation runs for a form saved without one).
TEST_F(ControlHost, TheDesignersPropertiesAreSavedWithTheFormAndLoadedBack) {
    BSTR dir = SysAllocString(L"C:\\Prüfstand\\");
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = dir;
    Ref<IPersistStreamInit> persist;
    ASSERT_EQ(control->QueryInterface(IID_IPersistStreamInit, persist.out()), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(put(kVerzeichnis, text), S_OK);
    SysFreeString(dir);
    EXPECT_EQ(put(kTemp, i2(3)), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULARGE_INTEGER max{};
    EXPECT_EQ(persist->GetSizeMax(&max), S_OK);
    EXPECT_EQ(persist->Save(stream, TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    STATSTG st{};
    stream->Stat(&st, STATFLAG_NONAME);
    EXPECT_EQ(st.cbSize.QuadPart, max.QuadPart);
    Bag bag;
    Ref<IPersistPropertyBag> bagged;
    ASSERT_EQ(control->QueryInterface(IID_IPersistPropertyBag, bagged.out()), S_OK);
    EXPECT_EQ(bagged->Save(&bag, TRUE, TRUE), S_OK);
    EXPECT_EQ(bag.values.size(), 4u);  // Verzeichnis, BildInit, BildShow, Temp

    // A new control from the stream.
    control.reset();
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Ver2.Ver2", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control.out()),
              S_OK);
    persist.reset();
    ASSERT_EQ(control->QueryInterface(IID_IPersistStreamInit, persist.out()), S_OK);
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(stream), S_OK);
    stream->Release();
    EXPECT_EQ(getText(kVerzeichnis), L"C:\\Prüfstand\\");
    EXPECT_EQ(getShort(kTemp), 3);
    EXPECT_FALSE(getBool(kBildInit));
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(persist->InitNew(), E_UNEXPECTED);  // loaded already

    // A new control from a page's <param> texts: converted as a put converts; one that does
    // not convert is left alone.
    control.reset();
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control.out()),
              S_OK);
    bagged.reset();
    ASSERT_EQ(control->QueryInterface(IID_IPersistPropertyBag, bagged.out()), S_OK);
    Bag page;
    page.text(L"Verzeichnis", L"C:\\Linie 2\\");
    page.text(L"Temp", L"7");
    page.text(L"BildShow", L"kein Wahrheitswert");
    EXPECT_EQ(bagged->Load(&page, nullptr), S_OK);
    EXPECT_EQ(getText(kVerzeichnis), L"C:\\Linie 2\\");
    EXPECT_EQ(getShort(kTemp), 7);
    EXPECT_FALSE(getBool(kBildShow));
    EXPECT_EQ(bagged->InitNew(), E_UNEXPECTED);
    EXPECT_EQ(bagged->Load(&page, nullptr), E_UNEXPECTED);
}

// Without a container the control has no window; the refresh still reads the values file and
// the elements hold what it showed: the container's rendering (IViewObject2::Draw) shows the
// cabinet's field yellow for Temp 2 and the fans' field red for their status 3. (Wine reports
// every file's archive bit as set, so the reset of the attributes cannot be seen here.)
TEST_F(ControlHost, WithoutAContainerTheRefreshReadsTheValuesFileAndTheElementsHoldIt) {
    wchar_t tmp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, tmp), 0u);
    // The process id keeps two runs on the same machine from sharing a directory.
    const std::wstring dir =
        std::wstring(tmp) + L"ver2-windowless-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring file = dir + L"\\MBDiagValues.ini";
    // Opened without sharing, so the handle must be closed before the control can read the file.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_ARCHIVE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const char text[] = "[MB_DIAG_CURRENT]\r\nIPC_FANS=3\r\nNO_OF_MESSAGES=0\r\n";
    DWORD wrote = 0;
    // One less than the array size leaves the literal's closing NUL out of the file.
    WriteFile(h, text, sizeof text - 1, &wrote, nullptr);
    CloseHandle(h);
    // The control runs inside this process and so sees the changed variable, which leads it to the
    // directory made above. It has to be set before the initialisation and the refresh, and it
    // stays set for the rest of the process.
    ASSERT_TRUE(SetEnvironmentVariableW(L"Temp", dir.c_str()));

    // Set ahead of the refresh, so that the picture drawn afterwards shows the state for 2.
    EXPECT_EQ(put(kTemp, i2(2)), S_OK);
    EXPECT_EQ(put(kBildInit, boolean(true)), S_OK);
    EXPECT_EQ(put(kDatenLesen, boolean(true)), S_OK);
    EXPECT_EQ(getShort(kTemp), 2);
    EXPECT_TRUE(getBool(kBildInit));

    // Rendered at 1920 pixels across the design width of 19200 twips: 10 twips a pixel, in
    // either layout (the layout scales the elements and the surface alike).
    Ref<IViewObject2> view;
    ASSERT_EQ(control->QueryInterface(IID_IViewObject2, view.out()), S_OK);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 1920;
    // Negative, so the rows run from top to bottom. The design height of 11475 twips is 1147.5
    // pixels at this scale, rounded up to 1148.
    bi.bmiHeader.biHeight = -1148;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    // The previous bitmap is kept because it has to be selected again before this one can be
    // deleted.
    HGDIOBJ old = SelectObject(dc, bmp);
    const RECTL bounds{0, 0, 1920, 1148};
    // Draws into a memory context with the bounds given here, so neither a window nor a container
    // is involved.
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr,
                         nullptr, 0),
              S_OK);
    // Box centres: DiagPic(1) at 120 + 1575 / 2 twips both ways, DiagPic(2) at 2625 + 787,
    // 4470 + 787.
    EXPECT_EQ(GetPixel(dc, 91, 91), RGB(255, 255, 0));
    // (2625 + 787) / 10 is about 341 across and (4470 + 787) / 10 about 526 down; likewise (120 +
    // 787) / 10 is about 91 for the first box.
    EXPECT_EQ(GetPixel(dc, 341, 526), RGB(255, 0, 0));
    // The order matters: a bitmap still selected into a context cannot be deleted, so the old one
    // goes back first, and then bitmap and context are freed.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The file goes first, because RemoveDirectory refuses a directory that is not empty.
    DeleteFileW(file.c_str());
    RemoveDirectoryW(dir.c_str());
}

// Without a window the scroll bar is drawn as the system's is: arrows, track and a thumb with the
// page's share (8 of 12 lines) at the position, here the first: the track's colour starts where
// a thumb of 8/12 of the track ends. (The design places the bar at 13275, 6870 twips, 810 x
// 4575: at 10 twips a pixel x 1327-1408, y 687-1144; arrows 81 pixels high.)
TEST_F(ControlHost, WithoutAWindowTheScrollBarIsDrawnWithAThumbOfThePagesShare) {
    wchar_t tmp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, tmp), 0u);
    const std::wstring dir =
        std::wstring(tmp) + L"ver2-windowless-bar-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring file = dir + L"\\MBDiagValues.ini";
    std::string text = "[MB_DIAG_CURRENT]\r\nNO_OF_MESSAGES=12\r\n";
    for (int i = 1; i <= 12; ++i)
        text += "MESSAGE_" + std::to_string(i) + "=1Meldung " + std::to_string(i) + "\r\n";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_ARCHIVE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(SetEnvironmentVariableW(L"Temp", dir.c_str()));
    EXPECT_EQ(put(kTemp, i2(1)), S_OK);
    EXPECT_EQ(put(kBildInit, boolean(true)), S_OK);
    EXPECT_EQ(put(kDatenLesen, boolean(true)), S_OK);

    Ref<IViewObject2> view;
    ASSERT_EQ(control->QueryInterface(IID_IViewObject2, view.out()), S_OK);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 1920, 1148);
    HGDIOBJ old = SelectObject(dc, bmp);
    const RECTL bounds{0, 0, 1920, 1148};
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr,
                         nullptr, 0),
              S_OK);
    // The thumb's face in its middle, the track below it; where the track's colour starts.
    const int thumbTop = 687 + 81, thumbEnd = 687 + 81 + (1144 - 687 - 2 * 81) * 8 / 12;
    const COLORREF face = GetPixel(dc, 1367, (thumbTop + thumbEnd) / 2);
    const COLORREF track = GetPixel(dc, 1367, thumbEnd + 40);
    EXPECT_NE(face, track) << "no thumb drawn";
    int trackStarts = 0;
    for (int y = thumbTop + 10; y < 1144 - 81 && !trackStarts; ++y)
        if (GetPixel(dc, 1367, y) == track) trackStarts = y;
    EXPECT_NEAR(trackStarts, thumbEnd, 8) << "the thumb is not 8 of 12 lines long";
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DeleteFileW(file.c_str());
    RemoveDirectoryW(dir.c_str());
}

}  // namespace
