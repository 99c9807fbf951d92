// SPDX-License-Identifier: Apache-2.0
#pragma once
// The layout variables: one set per thread, shared by every panel created on it; zero or empty
// until the first initialisation.
//
// They hold nothing with a destructor: a thread-local object with one makes the runtime pin
// the module that defines it until the thread ends, so a control built from this code could
// not be unloaded when COM says it may, and its unload would run inside the thread's exit.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace ver2 {

// A short text kept in place (the decimal text of a 16-bit number fits): assigned and
// compared like a string, trivially destructible.
class LayoutText {
  public:
    static constexpr std::size_t kCapacity = 15;
    constexpr LayoutText() = default;
    constexpr LayoutText(const char* text) { assign(text); }
    LayoutText& operator=(const char* text) {
        assign(text);
        return *this;
    }
    LayoutText& operator=(const std::string& text) {
        assign(text);
        return *this;
    }
    std::string_view view() const { return {text_, size_}; }
    std::string str() const { return std::string(view()); }
    bool empty() const { return size_ == 0; }
    friend bool operator==(const LayoutText& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const LayoutText& t) {
        return out << t.view();
    }

  private:
    constexpr void assign(std::string_view text) {
        size_ = static_cast<unsigned char>(std::min(text.size(), kCapacity));
        for (std::size_t i = 0; i < sizeof text_; ++i) text_[i] = i < size_ ? text[i] : '\0';
    }
    char text_[kCapacity + 1] = {};
    unsigned char size_ = 0;
};

struct LayoutVariables {
    int16_t Aufloesung = 0;     // layout width in pixels, 800 or 1280
    LayoutText AufloesungText;  // the same as decimal text
    float FaktorX = 0, FaktorY = 0;
    float TwipsProPixelX = 0, TwipsProPixelY = 0;
};

LayoutVariables& layout();

}  // namespace ver2
