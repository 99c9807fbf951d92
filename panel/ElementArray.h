#pragma once
// A control array of elements, indexed from 1; a missing index is Failure 340.
#include <array>
#include <string>

#include "platform/Failure.h"

namespace ver2 {

template <class T, int N>
class ElementArray {
  public:
    T& operator()(long long index) const {
        if (index < 1 || index > N || items_[index - 1] == nullptr)
            raise(err::NoSuchElement,
                  "Control array element '" + std::to_string(index) + "' doesn't exist", "Ver2");
        return *items_[index - 1];
    }
    void bind(int index, T& element) { items_[index - 1] = &element; }
    static constexpr int size() { return N; }

  private:
    std::array<T*, N> items_{};
};

}  // namespace ver2
