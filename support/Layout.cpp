// SPDX-License-Identifier: Apache-2.0
#include "support/Layout.h"

#include <type_traits>

namespace ver2 {

static_assert(std::is_trivially_destructible_v<LayoutVariables>,
              "a thread-local object with a destructor pins the module until its thread ends");

// PosObjekt reads through this what HoleAufloesung stored earlier on the same thread; the
// reference must not outlive that thread.
LayoutVariables& layout() {
    thread_local LayoutVariables variables;
    return variables;
}

}  // namespace ver2
