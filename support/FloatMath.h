// SPDX-License-Identifier: Apache-2.0
#pragma once
// Floating-point arithmetic with the faults of the platform the panel was designed for: a
// result that is not finite is an overflow (Failure 6), a division of a non-zero value by zero
// is a division by zero (Failure 11) and zero divided by zero is an overflow.
#include <cmath>

#include "platform/Failure.h"

namespace ver2 {

// A 32-bit result as it stands, or Failure 6 when it overflowed or is not a number.
inline float checkedSingle(float value) {
    if (!std::isfinite(value)) raise(err::Overflow, "Overflow", "Ver2");
    return value;
}

template <class T>
T checkedDivide(T dividend, T divisor) {
    if (divisor == T{0}) {
        if (dividend == T{0}) raise(err::Overflow, "Overflow", "Ver2");
        raise(err::DivisionByZero, "Division by zero", "Ver2");
    }
    const T quotient = dividend / divisor;
    if (!std::isfinite(quotient)) raise(err::Overflow, "Overflow", "Ver2");
    return quotient;
}

// A double narrowed to a 32-bit float; a value beyond the float range overflows.
inline float toSingle(double value) {
    return checkedSingle(static_cast<float>(value));
}

}  // namespace ver2
