// SPDX-License-Identifier: Apache-2.0
// IPersistStreamInit and IPersistPropertyBag: the designer's four properties with the form.
#include <cstdint>
#include <string>

#include "composition/windows/Ver2Control.h"

namespace ver2 {

namespace {

// The order of a form's load, and the names in a property bag.
constexpr DISPID kSaved[4] = {Ver2::kVerzeichnis, Ver2::kBildInit, Ver2::kBildShow, Ver2::kTemp};
// Runs parallel to kSaved, and to the types and values arrays in the functions below: index i
// means the same property in each, so an entry moves in all of them or in none.
constexpr const wchar_t* kSavedNames[4] = {L"Verzeichnis", L"BildInit", L"BildShow", L"Temp"};

}  // namespace

// Puts the values through put in kSaved order. Both Load functions end here, so a stream and a
// property bag set the control by the same path.
void Ver2Control::applyLoaded(const VARIANT (&values)[4]) {
    for (int i = 0; i < 4; ++i) {
        const VARIANT& v = values[i];
        // A value that is empty or zero for its type is not put at all, so that property stays as
        // it is. A stored Temp of 0 or a False BildInit therefore causes no put, while a Temp of 2
        // does.
        const bool fresh = v.vt == VT_EMPTY || (v.vt == VT_BSTR && SysStringLen(v.bstrVal) == 0) ||
                           (v.vt == VT_BOOL && v.boolVal == VARIANT_FALSE) ||
                           (v.vt == VT_I2 && v.iVal == 0);
        if (!fresh) put(kSaved[i], v, nullptr);
    }
    // From here on both Load functions and InitNew answer E_UNEXPECTED. dirty_ is cleared after
    // the puts, so a control that has just been loaded does not ask to be saved.
    loaded_ = true;
    dirty_ = false;
}

// Builds the whole record in memory: the tag, the path length in UTF-16 units, the path without a
// terminator, Temp, then one byte for each flag. A path of 3 units gives 4 + 4 + 6 + 2 + 2 = 18
// bytes. Load reads the same order and widths, so the two change together.
HRESULT Ver2Control::Save(IStream* stream, BOOL clearDirty) {
    if (!stream) return E_POINTER;
    const std::wstring dir = widen(panel_->Verzeichnis());
    std::string bytes("V2P1", 4);
    const auto add = [&bytes](const void* p, std::size_t n) {
        bytes.append(static_cast<const char*>(p), n);
    };
    const uint32_t units = static_cast<uint32_t>(dir.size());
    add(&units, 4);
    add(dir.data(), 2 * dir.size());
    const int16_t temp = panel_->Temp();
    add(&temp, 2);
    const uint8_t flags[2] = {panel_->BildInit() ? uint8_t{1} : uint8_t{0},
                              panel_->BildShow() ? uint8_t{1} : uint8_t{0}};
    add(flags, 2);
    ULONG wrote = 0;
    const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &wrote);
    if (FAILED(hr)) return hr;
    // A stream may report success and still take fewer bytes; dirty_ then stays set.
    if (wrote != bytes.size()) return STG_E_MEDIUMFULL;
    if (clearDirty) dirty_ = false;
    return S_OK;
}

HRESULT Ver2Control::Load(IStream* stream) {
    if (!stream) return E_POINTER;
    if (loaded_) return E_UNEXPECTED;
    // Read can succeed with fewer bytes at the end of a stream, so the count is compared too.
    const auto read = [stream](void* p, ULONG n) {
        ULONG got = 0;
        return SUCCEEDED(stream->Read(p, n, &got)) && got == n;
    };
    char magic[4];
    uint32_t units = 0;
    // The length is checked before the string is allocated, so a damaged stream cannot ask for a
    // huge buffer.
    if (!read(magic, 4) || std::string(magic, 4) != "V2P1" || !read(&units, 4) || units > 32767)
        return E_FAIL;  // not a stream this control saved
    std::wstring dir(units, L'\0');
    int16_t temp = 0;
    uint8_t flags[2] = {};
    // An empty path has no bytes to read. Nothing has been applied yet, so a stream that ends
    // early leaves the control unchanged and still loadable.
    if ((units && !read(dir.data(), 2 * units)) || !read(&temp, 2) || !read(flags, 2))
        return E_FAIL;
    VARIANT values[4];
    for (VARIANT& v : values) VariantInit(&v);
    values[0].vt = VT_BSTR;
    values[0].bstrVal = SysAllocStringLen(dir.data(), units);
    values[1].vt = values[2].vt = VT_BOOL;
    values[1].boolVal = flags[0] ? VARIANT_TRUE : VARIANT_FALSE;
    values[2].boolVal = flags[1] ? VARIANT_TRUE : VARIANT_FALSE;
    values[3].vt = VT_I2;
    values[3].iVal = temp;
    applyLoaded(values);
    for (VARIANT& v : values) VariantClear(&v);
    return S_OK;
}

// A bag's values are what the page or form file holds (a <param> is text): each is converted
// as a put converts it; one that is missing or does not convert is left as a new control has it.
HRESULT Ver2Control::Load(IPropertyBag* bag, IErrorLog* log) {
    if (!bag) return E_POINTER;
    if (loaded_) return E_UNEXPECTED;
    const VARTYPE types[4] = {VT_BSTR, VT_BOOL, VT_BOOL, VT_I2};
    VARIANT values[4];
    for (int i = 0; i < 4; ++i) {
        VariantInit(&values[i]);
        VARIANT raw;
        VariantInit(&raw);
        // A property that cannot be read stays VT_EMPTY, which applyLoaded skips.
        if (FAILED(bag->Read(kSavedNames[i], &raw, log))) continue;
        // The text "1" becomes VARIANT_TRUE for a flag; "abc" does not convert to VT_I2, and the
        // value goes back to VT_EMPTY.
        if (FAILED(VariantChangeType(&values[i], &raw, 0, types[i]))) VariantInit(&values[i]);
        VariantClear(&raw);
    }
    applyLoaded(values);
    for (VARIANT& v : values) VariantClear(&v);
    return S_OK;
}

HRESULT Ver2Control::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
    if (!bag) return E_POINTER;
    VARIANT values[4];
    for (VARIANT& v : values) VariantInit(&v);
    get(Ver2::kVerzeichnis, &values[0]);
    get(Ver2::kBildInit, &values[1]);
    get(Ver2::kBildShow, &values[2]);
    get(Ver2::kTemp, &values[3]);
    HRESULT hr = S_OK;
    // Stops at the first failed write, and dirty_ is then left as it was.
    for (int i = 0; i < 4 && SUCCEEDED(hr); ++i) hr = bag->Write(kSavedNames[i], &values[i]);
    for (VARIANT& v : values) VariantClear(&v);
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
}

HRESULT Ver2Control::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = kClsidVer2;
    return S_OK;
}

HRESULT Ver2Control::IsDirty() {
    return dirty_ ? S_OK : S_FALSE;
}

HRESULT Ver2Control::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return E_POINTER;
    size->QuadPart = kStreamFixed + 2 * widen(panel_->Verzeichnis()).size();
    return S_OK;
}

HRESULT Ver2Control::InitNew() {
    return loaded_ ? E_UNEXPECTED : S_OK;
}

}  // namespace ver2
