// SPDX-License-Identifier: Apache-2.0
#include "support/FehlerMeldung.h"

#include <cmath>
#include <cstdio>

namespace ver2 {

std::string fehlerText(double number, const std::string& description, const std::string& source,
                       const std::string& tag) {
    // Whole decimal digits with a leading minus, no grouping and no decimal point.
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.0f", std::trunc(number));
    return "Number:" + std::string(digits) + " Description:" + description + " ESource:" + source +
           "EFunction:" + tag;
}

void FehlerMeldung(MessageBox& box, const double& number, const std::string& description,
                   const std::string& source, const std::string& tag) {
    box.show(fehlerText(number, description, source, tag));
}

}  // namespace ver2
