// SPDX-License-Identifier: Apache-2.0
#pragma once
// The whole state of a headless panel as JSON: the control's fields, the layout variables and
// every element, plus the boxes drawn and writes counted since the previous dump.
#include <nlohmann/json.hpp>

#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"

namespace ver2 {

// Takes (and so resets) the toolkit's draw log and write count.
nlohmann::json dumpPanel(const Ver2& panel, HeadlessBackend& backend);

// A picture as the dump shows it: null when none was set, "" for the empty picture, else the
// path as the panel gave it to the loader.
nlohmann::json pictureJson(const Picture& picture);

}  // namespace ver2

namespace ver2 {
// One JSON line; bytes that are not UTF-8 are replaced rather than failing.
std::string jsonLine(const nlohmann::json& j);
}  // namespace ver2
