// SPDX-License-Identifier: Apache-2.0
#include "platform/ScrollBarComponent.h"

#include "platform/Failure.h"

namespace ver2 {

// Both conversions take either a number or a Boolean: true becomes -1 and any non-zero number
// reads as true, while text or an empty Variant raises Failure 380 under the caller's source.
int16_t toInt16(const Variant& v, const char* source) {
    if (const int16_t* i = std::get_if<int16_t>(&v)) return *i;
    if (const bool* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
    raise(err::InvalidPropertyValue, "Invalid property value", source);
}

bool toBool(const Variant& v, const char* source) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const int16_t* i = std::get_if<int16_t>(&v)) return *i != 0;
    raise(err::InvalidPropertyValue, "Invalid property value", source);
}

}  // namespace ver2
