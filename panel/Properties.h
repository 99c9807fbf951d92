// SPDX-License-Identifier: Apache-2.0
#pragma once
// The five properties a host drives, defined once: name, dispatch id, value type, what a set
// does to the host-call queue, and whether a host may read it back. Ver2::invoke, the name and
// id lookups, the host-call queue and every host's glue take them from here; the files that
// cannot be generated from it (the type library's IDL, the Qt property declarations) are
// checked against it by the suite.
#include <cstdint>
#include <string_view>

namespace ver2 {

enum class PropertyType { Boolean, Text, Integer16 };

// What a set of the property is to a host that serialises its calls: a value that only takes
// effect later (two neighbouring sets of it leave the same state as the later one alone), a
// refresh (one held back refresh stands for several), or an initialisation, across which
// nothing is merged.
enum class CallKind { SetValue, Refresh, Initialise };

struct PropertyInfo {
    std::string_view name;
    int32_t dispid;
    PropertyType type;
    CallKind kind;
    bool readable;  // false: set only, a read is the caller's error
};

inline constexpr PropertyInfo kProperties[] = {
    {"DatenLesen", 0x68030000, PropertyType::Boolean, CallKind::Refresh, false},
    {"BildShow", 0x68030001, PropertyType::Boolean, CallKind::Initialise, true},
    {"BildInit", 0x68030002, PropertyType::Boolean, CallKind::Initialise, true},
    {"Verzeichnis", 0x68030003, PropertyType::Text, CallKind::SetValue, true},
    {"Temp", 0x68030004, PropertyType::Integer16, CallKind::SetValue, true},
};

// The property with that dispatch id or name (names as a host spells them, exactly), or null.
constexpr const PropertyInfo* propertyWithId(int32_t dispid) {
    for (const PropertyInfo& p : kProperties)
        if (p.dispid == dispid) return &p;
    return nullptr;
}
constexpr const PropertyInfo* propertyNamed(std::string_view name) {
    for (const PropertyInfo& p : kProperties)
        if (p.name == name) return &p;
    return nullptr;
}

// The entry of a property the code names by its id; a wrong id does not compile.
consteval const PropertyInfo& propertyOf(int32_t dispid) {
    const PropertyInfo* p = propertyWithId(dispid);
    if (p == nullptr) throw "no property has this dispatch id";
    return *p;
}

}  // namespace ver2
