// SPDX-License-Identifier: Apache-2.0
#pragma once
// The operator's message box: where the panel's reports go.
//
// Texts are UTF-8. The box is owned by whoever composes the panel and outlives it.
#include <string>

namespace ver2 {

class MessageBox {
  public:
    virtual ~MessageBox() = default;
    // Shows one line modally with a single OK button; returns when it was closed. Raises
    // nothing: a box that cannot show the line drops it.
    virtual void show(const std::string& text) = 0;
};

}  // namespace ver2
