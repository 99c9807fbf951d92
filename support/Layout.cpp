// SPDX-License-Identifier: Apache-2.0
#include "support/Layout.h"

namespace ver2 {

LayoutVariables& layout() {
    thread_local LayoutVariables variables;
    return variables;
}

}  // namespace ver2
