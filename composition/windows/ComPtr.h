// SPDX-License-Identifier: Apache-2.0
#pragma once
// Holds one reference on a COM object and releases it at the end of its scope.
#include <utility>

namespace ver2 {

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    // Takes over a reference the caller already holds, or adds one when `addRef`.
    explicit ComPtr(T* p, bool addRef = false) : p_(p) {
        if (p_ && addRef) p_->AddRef();
    }
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** out() { return &p_; }  // for a call that hands back a reference; must be empty
    T* release() { return std::exchange(p_, nullptr); }

  private:
    T* p_ = nullptr;
};

}  // namespace ver2
