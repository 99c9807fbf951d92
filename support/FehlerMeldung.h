// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "platform/Services.h"

namespace ver2 {

// The report text: "Number:" n " Description:" d " ESource:" s "EFunction:" tag, on one line.
std::string fehlerText(double number, const std::string& description, const std::string& source,
                       const std::string& tag);

// Shows the report in the modal message box and returns once the operator closed it.
void FehlerMeldung(MessageBox& box, const double& number, const std::string& description,
                   const std::string& source, const std::string& tag);

}  // namespace ver2
