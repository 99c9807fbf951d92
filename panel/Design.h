// SPDX-License-Identifier: Apache-2.0
#pragma once
// The design-time state of the panel's elements: the large layout, in twips. Every backend
// creates its elements from this one table.
#include <span>

#include "platform/Toolkit.h"

namespace ver2 {

inline constexpr int32_t kLightGrey = 0xC0C0C0;
inline constexpr int32_t kYellow = 0x00FFFF;
inline constexpr int32_t kRed = 0x0000FF;
inline constexpr int32_t kWhite = 0xFFFFFF;
inline constexpr int32_t kGreen = 0x008000;

inline constexpr float kDesignWidthTwips = 19200;
inline constexpr float kDesignHeightTwips = 11475;

// The surface first, then every element, parents before children.
std::span<const ElementDesign> designTable();
const ScrollBarDesign& scrollBarDesign();

}  // namespace ver2
