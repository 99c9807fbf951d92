// SPDX-License-Identifier: Apache-2.0
#pragma once
// A control array of elements, indexed from 1; an index outside 1..N is Failure 340. The array
// is filled once when the panel is made and is complete from then on.
#include <array>
#include <string>

#include "platform/Failure.h"

namespace ver2 {

template <class T, int N>
class ElementArray {
  public:
    T& operator()(long long index) const {
        if (index < 1 || index > N)
            raise(err::NoSuchElement,
                  "Control array element '" + std::to_string(index) + "' doesn't exist", "Ver2");
        return *items_[index - 1];
    }
    void bind(int index, T& element) { items_[index - 1] = &element; }
    // The first index that has no element, or 0 when every index has one.
    int firstMissing() const {
        for (int i = 0; i < N; ++i)
            if (items_[i] == nullptr) return i + 1;
        return 0;
    }
    static constexpr int size() { return N; }

  private:
    std::array<T*, N> items_{};
};

}  // namespace ver2
