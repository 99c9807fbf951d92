// SPDX-License-Identifier: Apache-2.0
#pragma once
// The external scroll bar component, addressed by dispatch id. It raises one notification,
// event 9, whenever the operator has moved the position.
#include <cstdint>
#include <functional>

#include "platform/Element.h"
#include "platform/Variant.h"

namespace ver2 {

namespace scrollbar {
inline constexpr int32_t Position = 0x68030000;
inline constexpr int32_t Maximum = 0x68030002;
inline constexpr int32_t FrameThickness = 0x68030004;
inline constexpr int32_t Refresh = 0x68030006;
inline constexpr int32_t Enabled = 0x68030007;
inline constexpr int32_t Visible = static_cast<int32_t>(0x80010007u);
inline constexpr int ChangeEvent = 9;
}  // namespace scrollbar

class ScrollBarComponent : public Element {
  public:
    using Notification =
        std::function<void(int event, const Variant&, const Variant&, const Variant&)>;
    // Throws Failure 438 for an unknown dispatch id, 380 for a value of the wrong type.
    virtual Variant getProperty(int32_t dispid) = 0;
    virtual void setProperty(int32_t dispid, const Variant& value) = 0;
    virtual void setNotification(Notification handler) = 0;
};

// Typed helpers over the dispatch interface, for readable call sites.
// A value that is neither a number nor a Boolean is Failure 380, raised with the given source.
int16_t toInt16(const Variant& v, const char* source = "Ver2");
bool toBool(const Variant& v, const char* source = "Ver2");

}  // namespace ver2
