// SPDX-License-Identifier: Apache-2.0
#pragma once
// 16-bit whole numbers with checked arithmetic: a result outside -32768..32767 is an overflow
// (Failure 6), as on the platform the panel was designed for.
#include <cmath>
#include <cstdint>

#include "platform/Failure.h"

namespace ver2 {

inline int16_t checked16(long long value) {
    if (value < INT16_MIN || value > INT16_MAX) raise(err::Overflow, "Overflow", "Ver2");
    return static_cast<int16_t>(value);
}

inline int16_t add16(int16_t a, int b) {
    return checked16(static_cast<long long>(a) + b);
}
inline int16_t sub16(int16_t a, int b) {
    return checked16(static_cast<long long>(a) - b);
}

// Rounds half to even and narrows to 16 bits; NaN and out-of-range values overflow.
inline int16_t round16(double value) {
    if (!std::isfinite(value)) raise(err::Overflow, "Overflow", "Ver2");
    const double r = std::nearbyint(value);  // default rounding mode: half to even
    if (r < INT16_MIN || r > INT16_MAX) raise(err::Overflow, "Overflow", "Ver2");
    return static_cast<int16_t>(r);
}

// Rounds toward minus infinity and narrows to 16 bits.
inline int16_t floor16(double value) {
    if (!std::isfinite(value)) raise(err::Overflow, "Overflow", "Ver2");
    const double r = std::floor(value);
    if (r < INT16_MIN || r > INT16_MAX) raise(err::Overflow, "Overflow", "Ver2");
    return static_cast<int16_t>(r);
}

}  // namespace ver2
