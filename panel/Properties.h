// SPDX-License-Identifier: Apache-2.0
#pragma once
// The five properties a host drives, defined once: name, dispatch id, value type, what a set
// does to the host-call queue, and whether a host may read it back. Ver2::invoke, the name and
// id lookups, the host-call queue and every host's glue take them from here; the files that
// cannot be generated from it (the type library's IDL, the Qt property declarations) are
// checked against it by the suite.
#include <cstdint>
#include <iterator>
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

// Where the property with that dispatch id or name (as a host spells it, exactly) stands in the
// table, or -1. Indices rather than pointers, so that the compile-time lookups below stay
// constant expressions in a sanitizer build as well (GCC instruments pointer comparisons).
constexpr int propertyIndex(int32_t dispid) {
    for (int i = 0; i < static_cast<int>(std::size(kProperties)); ++i)
        if (kProperties[i].dispid == dispid) return i;
    return -1;
}
constexpr int propertyIndex(std::string_view name) {
    for (int i = 0; i < static_cast<int>(std::size(kProperties)); ++i)
        if (kProperties[i].name == name) return i;
    return -1;
}

// The property with that dispatch id or name, or null.
constexpr const PropertyInfo* propertyWithId(int32_t dispid) {
    const int i = propertyIndex(dispid);
    return i < 0 ? nullptr : &kProperties[i];
}
constexpr const PropertyInfo* propertyNamed(std::string_view name) {
    const int i = propertyIndex(name);
    return i < 0 ? nullptr : &kProperties[i];
}

// The entry of a property the code names by its id or name; a wrong one does not compile.
consteval const PropertyInfo& propertyOf(int32_t dispid) {
    const int i = propertyIndex(dispid);
    if (i < 0) throw "no property has this dispatch id";
    return kProperties[i];
}
consteval int32_t dispidNamed(std::string_view name) {
    const int i = propertyIndex(name);
    if (i < 0) throw "no property has this name";
    return kProperties[i].dispid;
}

}  // namespace ver2
