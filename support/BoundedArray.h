// SPDX-License-Identifier: Apache-2.0
#pragma once
// A fixed-bound array indexed Lo..Hi; an index outside is a subscript fault (Failure 9).
#include <array>

#include "platform/Failure.h"

namespace ver2 {

template <class T, int Lo, int Hi>
class BoundedArray {
  public:
    static constexpr int lower = Lo;
    static constexpr int upper = Hi;

    T& operator[](long long i) { return items_[offset(i)]; }
    const T& operator[](long long i) const { return items_[offset(i)]; }

  private:
    static std::size_t offset(long long i) {
        if (i < Lo || i > Hi) raise(err::SubscriptOutOfRange, "Subscript out of range", "Ver2");
        return static_cast<std::size_t>(i - Lo);
    }
    std::array<T, Hi - Lo + 1> items_{};
};

}  // namespace ver2
