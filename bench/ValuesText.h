// SPDX-License-Identifier: Apache-2.0
#pragma once
// The values files the benchmarks read, as text (portable: the Windows refresh figures use it
// too).
#include <string>

namespace ver2::bench {

// A values file as the monitoring service writes it: the seven statuses, the charge, the count
// and `messages` entries of about 60 bytes each (symbols cycling 1 to 4, no commas).
std::string valuesFileText(int messages, int fanStatus = 1);

// The text of message n of valuesFileText, symbol digit included.
std::string messageValue(int n);

}  // namespace ver2::bench
